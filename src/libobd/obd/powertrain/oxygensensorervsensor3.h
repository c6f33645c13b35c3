#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x26: wide-range oxygen sensor 3, equivalence ratio and voltage.
class OxygenSensorErvSensor3 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor3(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor3() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
