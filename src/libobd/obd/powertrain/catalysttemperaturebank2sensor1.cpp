/*
 * Supplies the PID and caption for bank 2, sensor 1, on top of the decoding and storage in the
 * base class.
 */
#include "obd/powertrain/catalysttemperaturebank2sensor1.h"

namespace {
const char* const CATALYSTTEMPERATUREBANK2SENSOR1_CAPTION = "Catalyst Temperature Bank 2, Sensor 1";
}

namespace obd {

CatalystTemperatureBank2Sensor1::CatalystTemperatureBank2Sensor1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : CatalystTemperature(ecu, ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK2_SENSOR1, mode, frame,
                          CATALYSTTEMPERATUREBANK2SENSOR1_CAPTION)
{
}

CatalystTemperatureBank2Sensor1::~CatalystTemperatureBank2Sensor1() = default;

// Keep equal to the PID in the constructor, since values and the sensor description each derive
// their uid from one of the two.
ParameterIdentifier::Id CatalystTemperatureBank2Sensor1::pid()
{
    return ParameterIdentifier::PID_CATALYST_TEMPERATURE_BANK2_SENSOR1;
}

std::string CatalystTemperatureBank2Sensor1::description()
{
    return CATALYSTTEMPERATUREBANK2SENSOR1_CAPTION;
}

} // namespace obd
