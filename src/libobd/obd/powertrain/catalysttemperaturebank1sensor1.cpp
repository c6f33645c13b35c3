/*
 * Supplies the PID and caption for bank 1, sensor 1; the base class does the decoding and storage.
 */
#include "obd/powertrain/catalysttemperaturebank1sensor1.h"

namespace {
const char* const CATALYSTTEMPERATUREBANK1SENSOR1_CAPTION = "Catalyst Temperature Bank 1, Sensor 1";
}

namespace obd {

CatalystTemperatureBank1Sensor1::CatalystTemperatureBank1Sensor1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : CatalystTemperature(ecu, ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK1_SENSOR1, mode, frame,
                          CATALYSTTEMPERATUREBANK1SENSOR1_CAPTION)
{
}

CatalystTemperatureBank1Sensor1::~CatalystTemperatureBank1Sensor1() = default;

// Must match the PID given to the base constructor: values builds its uid from this one, the
// sensor description from the other.
ParameterIdentifier::Id CatalystTemperatureBank1Sensor1::pid()
{
    return ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK1_SENSOR1;
}

std::string CatalystTemperatureBank1Sensor1::description()
{
    return CATALYSTTEMPERATUREBANK1SENSOR1_CAPTION;
}

} // namespace obd
