#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x18: oxygen sensor voltage and trim, sensor 5 (bank 2 sensor 1 in the two-bank layout).
class OxygenSensor1Bank2 : public OxygenSensor {
public:
    OxygenSensor1Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor1Bank2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
