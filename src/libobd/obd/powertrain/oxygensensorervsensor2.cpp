/*
 * Gives the second wide-range ratio and voltage sensor its PID and caption; the base class handles
 * its readings.
 */
#include "obd/powertrain/oxygensensorervsensor2.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor2::OxygenSensorErvSensor2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor2::~OxygenSensorErvSensor2() = default;

ParameterIdentifier::Id OxygenSensorErvSensor2::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR2;
}

// Both branches read the same, as bank 1 holds at least two sensors in either layout.
std::string OxygenSensorErvSensor2::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 1 - Sensor 2 (wide range O2S)"
                                            : "Bank 1 - Sensor 2 (wide range O2S)";
}

} // namespace obd
