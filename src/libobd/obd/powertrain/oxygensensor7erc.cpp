/*
 * Identifies the seventh wide-range ratio and current sensor and captions it by the stored bank
 * layout.
 */
#include "obd/powertrain/oxygensensor7erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor7Erc::OxygenSensor7Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor7Erc::~OxygenSensor7Erc() = default;

ParameterIdentifier::Id OxygenSensor7Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR7_ERC;
}

// Both bank and position depend on the layout: first of the fourth pair, or third of the second
// four.
std::string OxygenSensor7Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 4 - Sensor 1 (wide range O2S)"
                                            : "Bank 2 - Sensor 3 (wide range O2S)";
}

} // namespace obd
