#pragma once

#include "obd/powertrain/catalysttemperature.h"

namespace obd {

// PID 0x3C: catalyst temperature, bank 1 sensor 1.
class CatalystTemperatureBank1Sensor1 : public CatalystTemperature {
public:
    CatalystTemperatureBank1Sensor1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~CatalystTemperatureBank1Sensor1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
