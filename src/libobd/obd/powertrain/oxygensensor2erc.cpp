/*
 * Lets the ratio and current decoder serve the second wide-range sensor by supplying its PID and
 * caption.
 */
#include "obd/powertrain/oxygensensor2erc.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor2Erc::OxygenSensor2Erc(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorErc(ecu, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor2Erc::~OxygenSensor2Erc() = default;

ParameterIdentifier::Id OxygenSensor2Erc::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR2_ERC;
}

// Two sensors per bank are enough to keep sensor 2 on bank 1, so the layout does not change the
// text.
std::string OxygenSensor2Erc::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 1 - Sensor 2 (wide range O2S)"
                                            : "Bank 1 - Sensor 2 (wide range O2S)";
}

} // namespace obd
