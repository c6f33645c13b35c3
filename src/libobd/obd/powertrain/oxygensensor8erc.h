#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x3B: wide-range oxygen sensor 8, equivalence ratio and current.
class OxygenSensor8Erc : public OxygenSensorErc {
public:
    OxygenSensor8Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor8Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
