/*
 * Gives the shared narrow-band decoder the PID and caption of sensor 1, whose position is the same
 * in both layouts.
 */
#include "obd/powertrain/oxygensensor1bank1.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

// The PID given to the base must match pid(), since both go into the UIDs.
OxygenSensor1Bank1::OxygenSensor1Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK1, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor1Bank1::~OxygenSensor1Bank1() = default;

ParameterIdentifier::Id OxygenSensor1Bank1::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK1;
}

std::string OxygenSensor1Bank1::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 1 - Sensor 1 (O2S)" : "Bank 1 - Sensor 1 (O2S)";
}

} // namespace obd
