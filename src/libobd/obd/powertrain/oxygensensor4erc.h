#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x37: wide-range oxygen sensor 4, equivalence ratio and current.
class OxygenSensor4Erc : public OxygenSensorErc {
public:
    OxygenSensor4Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor4Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
