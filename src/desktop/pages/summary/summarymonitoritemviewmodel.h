#pragma once

#include <QMetaType>

#include <cstdint>

namespace torvane {

// The readiness card's counts since the codes were cleared; disabled and
// unsupported monitors are in neither.
struct SummaryMonitorItemViewModel {
    uint32_t complete = 0;
    uint32_t incomplete = 0;
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::SummaryMonitorItemViewModel)
