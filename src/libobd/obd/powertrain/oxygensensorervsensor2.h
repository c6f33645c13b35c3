#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x25: wide-range oxygen sensor 2, equivalence ratio and voltage.
class OxygenSensorErvSensor2 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
