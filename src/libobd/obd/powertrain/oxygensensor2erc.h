#pragma once

#include "obd/powertrain/oxygensensorerc.h"

namespace obd {

// PID 0x35: wide-range oxygen sensor 2, equivalence ratio and current.
class OxygenSensor2Erc : public OxygenSensorErc {
public:
    OxygenSensor2Erc(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor2Erc() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
