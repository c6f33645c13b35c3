/*
 * Gives the fourth wide-range ratio and current sensor its PID and the caption for the ECU's
 * layout.
 */
#include "obd/powertrain/oxygensensor4erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor4Erc::OxygenSensor4Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor4Erc::~OxygenSensor4Erc() = default;

ParameterIdentifier::Id OxygenSensor4Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR4_ERC;
}

// Any layout other than OXYGEN_SENSOR_BANK_1D gets the two-bank caption, which places sensor 4 on
// bank 1.
std::string OxygenSensor4Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 2 - Sensor 2 (wide range O2S)"
                                            : "Bank 1 - Sensor 4 (wide range O2S)";
}

} // namespace obd
