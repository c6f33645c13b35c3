#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x16: oxygen sensor voltage and trim, sensor 3 (bank 1 sensor 3 in the two-bank layout).
class OxygenSensor3Bank1 : public OxygenSensor {
public:
    OxygenSensor3Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor3Bank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
