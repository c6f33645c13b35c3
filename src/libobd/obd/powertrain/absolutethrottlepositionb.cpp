/*
 * Binds the PID and caption of throttle position B to AbsoluteThrottlePosition, which does the
 * decoding, storing and reporting.
 */
#include "obd/powertrain/absolutethrottlepositionb.h"

namespace {
const char* const ABSOLUTETHROTTLEPOSITIONB_CAPTION = "Absolute Throttle Position B";
}

namespace obd {

AbsoluteThrottlePositionB::AbsoluteThrottlePositionB(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : AbsoluteThrottlePosition(ecu, ParameterIdentifier::PID_ABSOLUTE_THROTTLE_POSITION_B, mode, frame,
                               ABSOLUTETHROTTLEPOSITIONB_CAPTION)
{
}

AbsoluteThrottlePositionB::~AbsoluteThrottlePositionB() = default;

ParameterIdentifier::Id AbsoluteThrottlePositionB::pid()
{
    // Has to stay the PID passed to the base constructor, or the values would carry a different
    // uid from the sensor info.
    return ParameterIdentifier::PID_ABSOLUTE_THROTTLE_POSITION_B;
}

std::string AbsoluteThrottlePositionB::description()
{
    return ABSOLUTETHROTTLEPOSITIONB_CAPTION;
}

} // namespace obd
