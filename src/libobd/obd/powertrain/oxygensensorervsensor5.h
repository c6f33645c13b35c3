#pragma once

#include "obd/powertrain/oxygensensorerv.h"

namespace obd {

// PID 0x28: wide-range oxygen sensor 5, equivalence ratio and voltage.
class OxygenSensorErvSensor5 : public OxygenSensorErv {
public:
    OxygenSensorErvSensor5(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensorErvSensor5() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
