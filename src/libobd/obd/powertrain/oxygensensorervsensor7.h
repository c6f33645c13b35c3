#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x2A: wide-range oxygen sensor 7, equivalence ratio and voltage.
class OxygenSensorErvSensor7 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor7(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor7() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
