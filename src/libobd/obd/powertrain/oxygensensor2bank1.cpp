/*
 * Names the second narrow-band sensor and supplies its PID; decoding and storage stay in the base
 * class.
 */
#include "obd/powertrain/oxygensensor2bank1.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor2Bank1::OxygenSensor2Bank1(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR2_BANK1, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor2Bank1::~OxygenSensor2Bank1() = default;

ParameterIdentifier::Id OxygenSensor2Bank1::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR2_BANK1;
}

// The second sensor still falls on bank 1 whether a bank holds two or four, hence equal captions.
std::string OxygenSensor2Bank1::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 1 - Sensor 2 (O2S)" : "Bank 1 - Sensor 2 (O2S)";
}

} // namespace obd
