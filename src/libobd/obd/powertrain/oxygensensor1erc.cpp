/*
 * Supplies PID and caption for the first wide-range ratio and current sensor, while the base class
 * decodes and stores the readings.
 */
#include "obd/powertrain/oxygensensor1erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor1Erc::OxygenSensor1Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor1Erc::~OxygenSensor1Erc() = default;

ParameterIdentifier::Id OxygenSensor1Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR1_ERC;
}

// Sensor 1 comes first on bank 1 in either layout, so both branches agree.
std::string OxygenSensor1Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 1 - Sensor 1 (wide range O2S)"
                                            : "Bank 1 - Sensor 1 (wide range O2S)";
}

} // namespace obd
