#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x19: oxygen sensor voltage and trim, sensor 6 (bank 2 sensor 2 in the two-bank layout).
class OxygenSensor2Bank2 : public OxygenSensor {
public:
    OxygenSensor2Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor2Bank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
