/*
 * Binds the sixth narrow-band sensor to its PID and to a caption that follows the ECU's bank
 * layout.
 */
#include "obd/powertrain/oxygensensor2bank2.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor2Bank2::OxygenSensor2Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR2_BANK2, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor2Bank2::~OxygenSensor2Bank2() = default;

ParameterIdentifier::Id OxygenSensor2Bank2::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR2_BANK2;
}

// Sensor 6 is the second of the third pair, or the second of the second group of four.
std::string OxygenSensor2Bank2::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 3 - Sensor 2 (O2S)" : "Bank 2 - Sensor 2 (O2S)";
}

} // namespace obd
