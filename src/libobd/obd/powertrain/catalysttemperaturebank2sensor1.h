#pragma once

#include "obd/powertrain/catalysttemperature.h"

namespace obd {

// PID 0x3D: catalyst temperature, bank 2 sensor 1.
class CatalystTemperatureBank2Sensor1 : public CatalystTemperature {
public:
    CatalystTemperatureBank2Sensor1(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~CatalystTemperatureBank2Sensor1() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
