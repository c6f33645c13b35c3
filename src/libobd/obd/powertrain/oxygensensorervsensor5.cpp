/*
 * Identifies wide-range sensor 5 and describes its position by the ECU's bank layout, read once at
 * construction.
 */
#include "obd/powertrain/oxygensensorervsensor5.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor5::OxygenSensorErvSensor5(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor5::~OxygenSensorErvSensor5() = default;

ParameterIdentifier::Id OxygenSensorErvSensor5::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR5;
}

std::string OxygenSensorErvSensor5::description()
{
    // Pairs fill banks 1 and 2 with sensors 1 to 4, so the fifth opens bank 3; fours fill only
    // bank 1.
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 3 - Sensor 1 (wide range O2S)"
                                            : "Bank 2 - Sensor 1 (wide range O2S)";
}

} // namespace obd
