/*
 * Identifies the third wide-range ratio and voltage sensor and words its caption by the bank
 * layout taken at construction.
 */
#include "obd/powertrain/oxygensensorervsensor3.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensorErvSensor3::OxygenSensorErvSensor3(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErv(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensorErvSensor3::~OxygenSensorErvSensor3() = default;

ParameterIdentifier::Id OxygenSensorErvSensor3::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR3;
}

// In pairs, sensors 1 and 2 fill bank 1, so this one starts bank 2; in fours it is third on bank
// 1.
std::string OxygenSensorErvSensor3::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 2 - Sensor 1 (wide range O2S)"
                                            : "Bank 1 - Sensor 3 (wide range O2S)";
}

} // namespace obd
