#pragma once

#include "obd/powertrain/absolutethrottleposition.h"

namespace obd {

// PID 0x48: absolute throttle position C.
class AbsoluteThrottlePositionC : public AbsoluteThrottlePosition {
public:
    AbsoluteThrottlePositionC(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~AbsoluteThrottlePositionC() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
};

} // namespace obd
