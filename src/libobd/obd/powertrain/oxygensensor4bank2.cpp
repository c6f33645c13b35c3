/*
 * Supplies PID and caption for the eighth and last narrow-band sensor, leaving the readings to the
 * base class.
 */
#include "obd/powertrain/oxygensensor4bank2.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor4Bank2::OxygenSensor4Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR4_BANK2, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor4Bank2::~OxygenSensor4Bank2() = default;

ParameterIdentifier::Id OxygenSensor4Bank2::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR4_BANK2;
}

// Sensor 8 ends the last bank in both layouts: bank 4 in pairs, bank 2 in fours.
std::string OxygenSensor4Bank2::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 4 - Sensor 2 (O2S)" : "Bank 2 - Sensor 4 (O2S)";
}

} // namespace obd
