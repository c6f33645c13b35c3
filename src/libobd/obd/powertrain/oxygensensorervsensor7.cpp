/*
 * Identifies wide-range sensor 7 and describes its position by the ECU's bank layout, read once at
 * construction.
 */
#include "obd/powertrain/oxygensensorervsensor7.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor7::OxygenSensorErvSensor7(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor7::~OxygenSensorErvSensor7() = default;

ParameterIdentifier::Id OxygenSensorErvSensor7::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR7;
}

std::string OxygenSensorErvSensor7::description()
{
    // Zero-based index 6 is 3 * 2 + 0 in pairs (bank 4, sensor 1) and 1 * 4 + 2 in fours.
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 4 - Sensor 1 (wide range O2S)"
                                            : "Bank 2 - Sensor 3 (wide range O2S)";
}

} // namespace obd
