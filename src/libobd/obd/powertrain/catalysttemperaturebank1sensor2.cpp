/*
 * Supplies the PID and caption for bank 1, sensor 2, and leaves decoding and storage to the base
 * class.
 */
#include "obd/powertrain/catalysttemperaturebank1sensor2.h"

namespace {
const char* const CATALYSTTEMPERATUREBANK1SENSOR2_CAPTION = "Catalyst Temperature Bank 1, Sensor 2";
}

namespace obd {

CatalystTemperatureBank1Sensor2::CatalystTemperatureBank1Sensor2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : CatalystTemperature(ecu, ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK1_SENSOR2, mode, frame,
                          CATALYSTTEMPERATUREBANK1SENSOR2_CAPTION)
{
}

CatalystTemperatureBank1Sensor2::~CatalystTemperatureBank1Sensor2() = default;

// Has to agree with the constructor's PID, or the uid of the values would differ from that of the
// sensor description.
ParameterIdentifier::Id CatalystTemperatureBank1Sensor2::pid()
{
    return ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK1_SENSOR2;
}

std::string CatalystTemperatureBank1Sensor2::description()
{
    return CATALYSTTEMPERATUREBANK1SENSOR2_CAPTION;
}

} // namespace obd
