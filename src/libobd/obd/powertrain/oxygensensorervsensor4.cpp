/*
 * Identifies wide-range sensor 4 and describes its position by the ECU's bank layout, read once at
 * construction.
 */
#include "obd/powertrain/oxygensensorervsensor4.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor4::OxygenSensorErvSensor4(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor4::~OxygenSensorErvSensor4() = default;

ParameterIdentifier::Id OxygenSensorErvSensor4::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR4;
}

std::string OxygenSensorErvSensor4::description()
{
    // Two sensors per bank put the fourth at bank 2, sensor 2; otherwise bank 1 runs to four.
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 2 - Sensor 2 (wide range O2S)"
                                            : "Bank 1 - Sensor 4 (wide range O2S)";
}

} // namespace obd
