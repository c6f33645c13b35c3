#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x27: wide-range oxygen sensor 4, equivalence ratio and voltage.
class OxygenSensorErvSensor4 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor4(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor4() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
