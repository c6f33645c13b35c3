#pragma once

#include <QTime>

#include "common/recentmedian.h"

namespace torvane {

// Tells where the readings of one live series stopped for a while: a reading
// that comes more than GAP_INTERVALS of the series' usual intervals after the
// one before it, and at least LEAST_GAP_MS, follows a gap. The usual interval
// is the median of the last REMEMBERED intervals, so one stall does not move
// it, while a series read more slowly for good soon counts its new pace.
class PlotGaps {
public:
    static constexpr int GAP_INTERVALS = 3;
    static constexpr int LEAST_GAP_MS = 1000;
    static constexpr std::size_t REMEMBERED = 15;

    // The next reading of the series, made at `time`: whether a gap lies
    // before it. The first reading, one without a time and one before any
    // interval is known never follow a gap.
    bool follows(const QTime& time);
    // The series starts anew.
    void reset();

private:
    bool m_read = false;
    int m_lastMs = 0;
    vantrel::RecentMedian<int, REMEMBERED> m_intervals;
};

} // namespace torvane
