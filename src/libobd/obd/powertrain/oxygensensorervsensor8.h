#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x2B: wide-range oxygen sensor 8, equivalence ratio and voltage.
class OxygenSensorErvSensor8 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor8(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor8() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
