#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x38: wide-range oxygen sensor 5, equivalence ratio and current.
class OxygenSensor5Erc : public OxygenSensorErc {
public:
    OxygenSensor5Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor5Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
