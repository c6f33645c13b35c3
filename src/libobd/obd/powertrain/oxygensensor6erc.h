#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x39: wide-range oxygen sensor 6, equivalence ratio and current.
class OxygenSensor6Erc : public OxygenSensorErc {
public:
    OxygenSensor6Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor6Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
