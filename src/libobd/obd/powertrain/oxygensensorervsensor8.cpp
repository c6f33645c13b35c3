/*
 * Identifies wide-range sensor 8 and describes its position by the ECU's bank layout, read once at
 * construction.
 */
#include "obd/powertrain/oxygensensorervsensor8.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor8::OxygenSensorErvSensor8(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor8::~OxygenSensorErvSensor8() = default;

ParameterIdentifier::Id OxygenSensorErvSensor8::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR8;
}

std::string OxygenSensorErvSensor8::description()
{
    // The last sensor of either layout: four banks of two end at bank 4, sensor 2, two banks of
    // four at bank 2, sensor 4.
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 4 - Sensor 2 (wide range O2S)"
                                            : "Bank 2 - Sensor 4 (wide range O2S)";
}

} // namespace obd
