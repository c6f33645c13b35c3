/*
 * Puts the PID and caption of the sixth wide-range sensor on top of the shared ratio and current
 * decoding.
 */
#include "obd/powertrain/oxygensensor6erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor6Erc::OxygenSensor6Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor6Erc::~OxygenSensor6Erc() = default;

ParameterIdentifier::Id OxygenSensor6Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR6_ERC;
}

// Four sensors precede this pair, so it is bank 3 in pairs and bank 2 in fours, second place in
// both.
std::string OxygenSensor6Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 3 - Sensor 2 (wide range O2S)"
                                            : "Bank 2 - Sensor 2 (wide range O2S)";
}

} // namespace obd
