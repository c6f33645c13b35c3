#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x1A: oxygen sensor voltage and trim, sensor 7 (bank 2 sensor 3 in the two-bank layout).
class OxygenSensor3Bank2 : public OxygenSensor {
public:
    OxygenSensor3Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor3Bank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
