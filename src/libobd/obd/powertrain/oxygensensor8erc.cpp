/*
 * Identifies the eighth wide-range ratio and current sensor, with a caption that depends on the
 * bank layout.
 */
#include "obd/powertrain/oxygensensor8erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor8Erc::OxygenSensor8Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor8Erc::~OxygenSensor8Erc() = default;

ParameterIdentifier::Id OxygenSensor8Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR8_ERC;
}

// The last sensor lands on bank 4 as its second, or on bank 2 as its fourth.
std::string OxygenSensor8Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 4 - Sensor 2 (wide range O2S)"
                                            : "Bank 2 - Sensor 4 (wide range O2S)";
}

} // namespace obd
