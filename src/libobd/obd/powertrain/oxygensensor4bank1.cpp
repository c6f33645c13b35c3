/*
 * Connects the fourth narrow-band sensor to its PID and words its caption to suit the bank layout.
 */
#include "obd/powertrain/oxygensensor4bank1.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor4Bank1::OxygenSensor4Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR4_BANK1, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor4Bank1::~OxygenSensor4Bank1() = default;

ParameterIdentifier::Id OxygenSensor4Bank1::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR4_BANK1;
}

// Sensor 4 closes bank 2 when banks hold two sensors, and closes bank 1 when they hold four.
std::string OxygenSensor4Bank1::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 2 - Sensor 2 (O2S)" : "Bank 1 - Sensor 4 (O2S)";
}

} // namespace obd
