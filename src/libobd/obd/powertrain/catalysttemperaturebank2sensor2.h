#pragma once

#include "obd/powertrain/catalysttemperature.h"

namespace obd {

// PID 0x3F: catalyst temperature, bank 2 sensor 2.
class CatalystTemperatureBank2Sensor2 : public CatalystTemperature {
public:
    CatalystTemperatureBank2Sensor2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~CatalystTemperatureBank2Sensor2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
