#include "ui/reports/freezeframescan.h"

#include "obd/framework/dtcdatamodel.h"

namespace torvane {

bool isFreezeFrameCode(const std::shared_ptr<obd::DtcDataModel>& code)
{
    return code && !code->code.empty();
}

int scanFreezeFrames(const std::function<std::shared_ptr<obd::DtcDataModel>(uint8_t frame)>& code,
                     const std::function<bool(int frame, const std::shared_ptr<obd::DtcDataModel>& code)>& visit)
{
    int visited = 0;
    for (int frame = 0; frame <= kLastFreezeFrame; ++frame) {
        const auto found = code(static_cast<uint8_t>(frame));
        if (!isFreezeFrameCode(found))
            break;
        ++visited;
        if (!visit(frame, found))
            break;
    }
    return visited;
}

} // namespace torvane
