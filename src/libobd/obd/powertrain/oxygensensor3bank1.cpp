/*
 * Supplies the PID of the third narrow-band sensor and a caption that depends on the bank layout.
 */
#include "obd/powertrain/oxygensensor3bank1.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor3Bank1::OxygenSensor3Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR3_BANK1, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor3Bank1::~OxygenSensor3Bank1() = default;

ParameterIdentifier::Id OxygenSensor3Bank1::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR3_BANK1;
}

// Sensor 3 starts bank 2 when banks hold two sensors, but is still on bank 1 when they hold four.
std::string OxygenSensor3Bank1::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 2 - Sensor 1 (O2S)" : "Bank 1 - Sensor 3 (O2S)";
}

} // namespace obd
