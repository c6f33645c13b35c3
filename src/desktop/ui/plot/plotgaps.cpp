/*
 * Measures the time from one reading to the next within the day and reports a gap when it far
 * exceeds the median of the earlier intervals.
 */
#include "ui/plot/plotgaps.h"

#include <algorithm>

namespace torvane {

namespace {

constexpr int kDayMs = 86400000;

} // namespace

bool PlotGaps::follows(const QTime& time)
{
    if (!time.isValid()) {
        return false;
    }
    const int ms = time.msecsSinceStartOfDay();
    if (!m_read) {
        m_read = true;
        m_lastMs = ms;
        return false;
    }
    // Round midnight the other way: readings are less than half a day apart.
    int interval = (ms - m_lastMs) % kDayMs;
    // From 86399500 to 500 the difference is -86399000, which becomes 1000.
    if (interval < -kDayMs / 2) {
        interval += kDayMs;
    } else if (interval > kDayMs / 2) {
        interval -= kDayMs;
    }
    m_lastMs = ms;
    if (interval < 0) {
        return false;
    }
    // Judged before it is added, so a stall cannot raise its own limit.
    const bool gap = m_intervals.count() > 0 && interval > std::max(LEAST_GAP_MS, GAP_INTERVALS * m_intervals.median());
    m_intervals.add(interval);
    return gap;
}

void PlotGaps::reset()
{
    m_read = false;
    m_intervals.clear();
}

} // namespace torvane
