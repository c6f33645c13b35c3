/*
 * Supplies PID and caption for the first wide-range ratio and voltage sensor, on top of the
 * decoding in the base class.
 */
#include "obd/powertrain/oxygensensorervsensor1.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor1::OxygenSensorErvSensor1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor1::~OxygenSensorErvSensor1() = default;

ParameterIdentifier::Id OxygenSensorErvSensor1::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR1;
}

// The first sensor sits at the start of bank 1 in either layout, so the caption does not vary.
std::string OxygenSensorErvSensor1::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 1 - Sensor 1 (wide range O2S)"
                                            : "Bank 1 - Sensor 1 (wide range O2S)";
}

} // namespace obd
