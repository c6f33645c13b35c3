#include "obd/powertrain/absolutethrottlepositionb.h"

namespace {
const char* const CAPTION = "Absolute Throttle Position B";
}

namespace obd {

AbsoluteThrottlePositionB::AbsoluteThrottlePositionB(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : AbsoluteThrottlePosition(ecu, ParameterIdentifier::PID_ABSOLUTE_THROTTLE_POSITION_B, mode, frame, CAPTION)
{
}

AbsoluteThrottlePositionB::~AbsoluteThrottlePositionB() = default;

ParameterIdentifier::Id AbsoluteThrottlePositionB::pid()
{
    return ParameterIdentifier::PID_ABSOLUTE_THROTTLE_POSITION_B;
}

std::string AbsoluteThrottlePositionB::description()
{
    return CAPTION;
}

} // namespace obd
