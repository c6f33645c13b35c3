/*
 * Gives the seventh narrow-band sensor its PID and a caption chosen by the layout stored at
 * construction.
 */
#include "obd/powertrain/oxygensensor3bank2.h"

#include "obd/powertrain/ecuaccess.h"

namespace obd {

OxygenSensor3Bank2::OxygenSensor3Bank2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensor(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR3_BANK2, mode, frame)
    , m_banks(OxygenSensorBanksOf(ecu))
{
}

OxygenSensor3Bank2::~OxygenSensor3Bank2() = default;

ParameterIdentifier::Id OxygenSensor3Bank2::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSOR3_BANK2;
}

// Three full pairs come before sensor 7, so it opens bank 4; in fours it is third on bank 2.
std::string OxygenSensor3Bank2::description()
{
    return m_banks == OXYGEN_SENSOR_BANK_1D ? "Bank 4 - Sensor 1 (O2S)" : "Bank 2 - Sensor 3 (O2S)";
}

} // namespace obd
