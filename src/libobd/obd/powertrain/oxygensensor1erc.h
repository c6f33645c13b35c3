#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x34: wide-range oxygen sensor 1, equivalence ratio and current.
class OxygenSensor1Erc : public OxygenSensorErc {
public:
    OxygenSensor1Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor1Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
