#include "obd/powertrain/catalysttemperaturebank1sensor2.h"

namespace {
const char* const CAPTION = "Catalyst Temperature Bank 1, Sensor 2";
}

namespace obd {

CatalystTemperatureBank1Sensor2::CatalystTemperatureBank1Sensor2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : CatalystTemperature(ecu, ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK1_SENSOR2, mode, frame, CAPTION)
{
}

CatalystTemperatureBank1Sensor2::~CatalystTemperatureBank1Sensor2() = default;

ParameterIdentifier::Id CatalystTemperatureBank1Sensor2::pid()
{
    return ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK1_SENSOR2;
}

std::string CatalystTemperatureBank1Sensor2::description()
{
    return CAPTION;
}

} // namespace obd
