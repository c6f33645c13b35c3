/*
 * Walks the freeze frames in rising order through two callbacks, one reading a frame's code and
 * one receiving it.
 */
#include "ui/reports/freezeframescan.h"

#include "obd/framework/dtcdatamodel.h"

namespace torvane {

bool isFreezeFrameCode(const std::shared_ptr<obd::DtcDataModel>& code)
{
    return code && !code->code.empty();
}

FreezeFrameScanEnd
scanFreezeFrames(const std::function<std::shared_ptr<obd::DtcDataModel>(uint8_t frame, bool* read)>& code,
                 const std::function<bool(int frame, const std::shared_ptr<obd::DtcDataModel>& code)>& visit)
{
    FreezeFrameScanEnd end;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int frame = 0; frame <= kLastFreezeFrame; ++frame) {
        bool read = true;
        const auto found = code(static_cast<uint8_t>(frame), &read);
        // Checked before the code, since a failed read could otherwise pass for the end of the
        // stored frames.
        if (!read) {
            end.failed = true;
            break;
        }
        if (!isFreezeFrameCode(found))
            break;
        // Counted before the call, so a visit() that stops at frame 2 still gives visited = 3.
        ++end.visited;
        if (!visit(frame, found))
            break;
    }
    return end;
}

} // namespace torvane
