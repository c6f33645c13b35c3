#pragma once

// The walk over a control unit's freeze frames, shared by the freeze frame
// page and the trouble-code report so both find the same frames.

#include <cstdint>
#include <functional>
#include <memory>

namespace obd {
struct DtcDataModel;
}

namespace torvane {

// Frame numbers are one byte wide on the wire.
constexpr int kLastFreezeFrame = 255;

// Whether the answer names a stored frame: an empty answer or a stored 0000
// (an empty code text, how an ECU says "no frame") does not.
bool isFreezeFrameCode(const std::shared_ptr<obd::DtcDataModel>& code);

// Asks code() for frame 0, 1, 2 and so on up to frame 255 and calls visit()
// with every frame found; the first frame without a code ends the walk, so
// does a visit() that answers false. Returns how many frames were visited.
int scanFreezeFrames(const std::function<std::shared_ptr<obd::DtcDataModel>(uint8_t frame)>& code,
                     const std::function<bool(int frame, const std::shared_ptr<obd::DtcDataModel>& code)>& visit);

} // namespace torvane
