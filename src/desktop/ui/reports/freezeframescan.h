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

// How a walk ended: frames 0 to visited - 1 were visited. `failed`: the read
// of frame `visited` failed, which says nothing of that frame or of those
// after it (the walk does not go on past a link that stopped answering).
struct FreezeFrameScanEnd {
    int visited = 0;
    bool failed = false;
};

// Asks code() for frame 0, 1, 2 and so on up to frame 255 and calls visit()
// with every frame found; code() sets `read` false when the frame could not
// be read (it starts true). The first frame without a code ends the walk, so
// does a read that failed or a visit() that answers false.
FreezeFrameScanEnd
scanFreezeFrames(const std::function<std::shared_ptr<obd::DtcDataModel>(uint8_t frame, bool* read)>& code,
                 const std::function<bool(int frame, const std::shared_ptr<obd::DtcDataModel>& code)>& visit);

} // namespace torvane
