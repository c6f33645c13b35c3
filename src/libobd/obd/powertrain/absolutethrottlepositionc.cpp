/*
 * Binds the PID and caption of throttle position C to AbsoluteThrottlePosition, which does the
 * decoding, storing and reporting.
 */
#include "obd/powertrain/absolutethrottlepositionc.h"

namespace {
const char* const ABSOLUTETHROTTLEPOSITIONC_CAPTION = "Absolute Throttle Position C";
}

namespace obd {

// The base builds the sensor info from this PID argument and the values from pid(), so both have
// to name the same one.
AbsoluteThrottlePositionC::AbsoluteThrottlePositionC(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : AbsoluteThrottlePosition(ecu, ParameterIdentifier::PID_ABSOLUTE_THROTTLE_POSITION_C, mode, frame,
                               ABSOLUTETHROTTLEPOSITIONC_CAPTION)
{
}

AbsoluteThrottlePositionC::~AbsoluteThrottlePositionC() = default;

ParameterIdentifier::Id AbsoluteThrottlePositionC::pid()
{
    return ParameterIdentifier::PID_ABSOLUTE_THROTTLE_POSITION_C;
}

std::string AbsoluteThrottlePositionC::description()
{
    return ABSOLUTETHROTTLEPOSITIONC_CAPTION;
}

} // namespace obd
