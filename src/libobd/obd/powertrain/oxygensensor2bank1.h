#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x15: oxygen sensor voltage and trim, sensor 2 (bank 1 sensor 2 in the two-bank layout).
class OxygenSensor2Bank1 : public OxygenSensor {
public:
    OxygenSensor2Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor2Bank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
