#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x3A: wide-range oxygen sensor 7, equivalence ratio and current.
class OxygenSensor7Erc : public OxygenSensorErc {
public:
    OxygenSensor7Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor7Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
