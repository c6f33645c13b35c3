/*
 * Serves the fifth wide-range ratio and current sensor: the PID is fixed, the caption follows the
 * bank layout.
 */
#include "obd/powertrain/oxygensensor5erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor5Erc::OxygenSensor5Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor5Erc::~OxygenSensor5Erc() = default;

ParameterIdentifier::Id OxygenSensor5Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR5_ERC;
}

// Sensor 5 is first on its bank either way; only the bank number changes, from 3 in pairs to 2 in
// fours.
std::string OxygenSensor5Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 3 - Sensor 1 (wide range O2S)"
                                            : "Bank 2 - Sensor 1 (wide range O2S)";
}

} // namespace obd
