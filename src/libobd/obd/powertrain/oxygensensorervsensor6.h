#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x29: wide-range oxygen sensor 6, equivalence ratio and voltage.
class OxygenSensorErvSensor6 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor6(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor6() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
