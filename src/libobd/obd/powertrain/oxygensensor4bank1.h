#pragma once

#include "obd/powertrain/oxygensensor.h"

namespace obd {

// PID 0x17: oxygen sensor voltage and trim, sensor 4 (bank 1 sensor 4 in the two-bank layout).
class OxygenSensor4Bank1 : public OxygenSensor {
public:
    OxygenSensor4Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~OxygenSensor4Bank1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;

private:
    OxygenSensorBank m_banks;
};

} // namespace obd
