#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x1B: oxygen sensor voltage and trim, sensor 8 (bank 2 sensor 4 in the two-bank layout).
class OxygenSensor4Bank2 : public OxygenSensor {
public:
    OxygenSensor4Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor4Bank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
