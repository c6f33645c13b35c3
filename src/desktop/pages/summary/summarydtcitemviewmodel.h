#pragma once

#include <QMetaType>

#include <cstdint>

namespace torvane {

// The trouble-code card's counts: distinct code texts of each list.
struct SummaryDtcItemViewModel {
    uint64_t confirmed = 0;
    uint64_t pending = 0;
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::SummaryDtcItemViewModel)
