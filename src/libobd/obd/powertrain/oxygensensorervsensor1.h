#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x24: wide-range oxygen sensor 1, equivalence ratio and voltage.
class OxygenSensorErvSensor1 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
