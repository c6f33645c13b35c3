/*
 * Provides the third wide-range ratio and current sensor with its PID and a layout-dependent
 * caption.
 */
#include "obd/powertrain/oxygensensor3erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

// The layout is read once here, so the caption keeps to what the ECU object reported at
// construction.
OxygenSensor3Erc::OxygenSensor3Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor3Erc::~OxygenSensor3Erc() = default;

ParameterIdentifier::Id OxygenSensor3Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR3_ERC;
}

std::string OxygenSensor3Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 2 - Sensor 1 (wide range O2S)"
                                            : "Bank 1 - Sensor 3 (wide range O2S)";
}

} // namespace obd
