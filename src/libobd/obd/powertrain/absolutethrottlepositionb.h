#pragma once

#include "obd/powertrain/absolutethrottleposition.h"

namespace obd {

// PID 0x47: absolute throttle position B.
class AbsoluteThrottlePositionB : public AbsoluteThrottlePosition {
public:
    AbsoluteThrottlePositionB(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~AbsoluteThrottlePositionB() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
