/*
 * Ties the CatalystTemperature base class to one sensor position by handing it the PID and caption
 * in the constructor; the two overrides give the same PID and caption back to callers.
 */
#include "obd/powertrain/catalysttemperaturebank2sensor2.h"

namespace {
// One constant feeds both the constructor and description(), so the two texts cannot drift apart.
const char* const CATALYSTTEMPERATUREBANK2SENSOR2_CAPTION = "Catalyst Temperature Bank 2, Sensor 2";
}

namespace obd {

CatalystTemperatureBank2Sensor2::CatalystTemperatureBank2Sensor2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : CatalystTemperature(ecu, ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK2_SENSOR2, mode, frame,
                          CATALYSTTEMPERATUREBANK2SENSOR2_CAPTION)
{
}

CatalystTemperatureBank2Sensor2::~CatalystTemperatureBank2Sensor2() = default;

ParameterIdentifier::Id CatalystTemperatureBank2Sensor2::pid()
{
    return ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK2_SENSOR2;
}

std::string CatalystTemperatureBank2Sensor2::description()
{
    return CATALYSTTEMPERATUREBANK2SENSOR2_CAPTION;
}

} // namespace obd
