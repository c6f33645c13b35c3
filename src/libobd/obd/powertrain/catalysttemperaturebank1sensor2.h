#pragma once

#include "obd/powertrain/catalysttemperature.h"

namespace obd {

// PID 0x3E: catalyst temperature, bank 1 sensor 2.
class CatalystTemperatureBank1Sensor2 : public CatalystTemperature {
public:
    CatalystTemperatureBank1Sensor2(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~CatalystTemperatureBank1Sensor2() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
