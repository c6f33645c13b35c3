/*
 * Decodes the oxygen sensor mask for a layout of four banks of two and leaves storage and display
 * to the base class.
 */
#include "obd/powertrain/oxygensensorspresent1d.h"

namespace obd {

OxygenSensorsPresent1d::OxygenSensorsPresent1d(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorsPresent(ecu, ParameterIdentifier::PID_OXYGEN_SENSORS_PRESENT_1D, mode, frame)
{
}

OxygenSensorsPresent1d::~OxygenSensorsPresent1d() = default;

ParameterIdentifier::Id OxygenSensorsPresent1d::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSORS_PRESENT_1D;
}

int OxygenSensorsPresent1d::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Entry i belongs to bit i, so 0x33 (bits 0, 1, 4, 5) means B1S1, B1S2, B3S1 and B3S2.
    static const OxygenSensorLocation BIT_LOCATIONS[8] = {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2,
                                                          OSL_B3S1, OSL_B3S2, OSL_B4S1, OSL_B4S2};
    if (payload.empty()) {
        return -1;
    }
    store(*ecu, payload[0], BIT_LOCATIONS);
    return 1;
}

} // namespace obd
