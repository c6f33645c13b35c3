/*
 * Identifies wide-range sensor 6 and describes its position by the ECU's bank layout, read once at
 * construction.
 */
#include "obd/powertrain/oxygensensorervsensor6.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor6::OxygenSensorErvSensor6(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor6::~OxygenSensorErvSensor6() = default;

ParameterIdentifier::Id OxygenSensorErvSensor6::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR6;
}

std::string OxygenSensorErvSensor6::description()
{
    // In pairs, zero-based index 5 gives 5 / 2 = 2, bank 3; in fours, 5 / 4 = 1, bank 2.
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 3 - Sensor 2 (wide range O2S)"
                                            : "Bank 2 - Sensor 2 (wide range O2S)";
}

} // namespace obd
