#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x36: wide-range oxygen sensor 3, equivalence ratio and current.
class OxygenSensor3Erc : public OxygenSensorErc {
public:
    OxygenSensor3Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor3Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
