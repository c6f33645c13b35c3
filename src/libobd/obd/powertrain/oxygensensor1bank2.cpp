/*
 * Ties the fifth narrow-band sensor to its PID and picks its caption from the bank layout read at
 * construction.
 */
#include "obd/powertrain/oxygensensor1bank2.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor1Bank2::OxygenSensor1Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK2, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor1Bank2::~OxygenSensor1Bank2() = default;

ParameterIdentifier::Id OxygenSensor1Bank2::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK2;
}

// With two sensors per bank the fifth opens bank 3; with four per bank it opens bank 2.
std::string OxygenSensor1Bank2::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 3 - Sensor 1 (O2S)" : "Bank 2 - Sensor 1 (O2S)";
}

} // namespace obd
