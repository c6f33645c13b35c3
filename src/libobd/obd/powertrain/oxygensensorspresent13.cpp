/*
 * Decodes the oxygen sensor mask for a layout of two banks of four and leaves storage and display
 * to the base class.
 */
#include "obd/powertrain/oxygensensorspresent13.h"

namespace obd {

OxygenSensorsPresent13::OxygenSensorsPresent13(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : OxygenSensorsPresent(ecu, ParameterIdentifier::PID_OXYGEN_SENSORS_PRESENT_13, mode, frame)
{
}

OxygenSensorsPresent13::~OxygenSensorsPresent13() = default;

ParameterIdentifier::Id OxygenSensorsPresent13::pid()
{
    return ParameterIdentifier::PID_OXYGEN_SENSORS_PRESENT_13;
}

int OxygenSensorsPresent13::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Entry i belongs to bit i, so 0x33 (bits 0, 1, 4, 5) means B1S1, B1S2, B2S1 and B2S2.
    static const OxygenSensorLocation BIT_LOCATIONS[8] = {OSL_B1S1, OSL_B1S2, OSL_B1S3, OSL_B1S4,
                                                          OSL_B2S1, OSL_B2S2, OSL_B2S3, OSL_B2S4};
    if (payload.empty()) {
        return -1;
    }
    store(*ecu, payload[0], BIT_LOCATIONS);
    return 1;
}

} // namespace obd
