#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x14: oxygen sensor voltage and trim, sensor 1 (bank 1 sensor 1 in the two-bank layout).
class OxygenSensor1Bank1 : public OxygenSensor {
public:
    OxygenSensor1Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor1Bank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
