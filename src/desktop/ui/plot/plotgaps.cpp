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
    if (interval < -kDayMs / 2) {
        interval += kDayMs;
    } else if (interval > kDayMs / 2) {
        interval -= kDayMs;
    }
    m_lastMs = ms;
    if (interval < 0) {
        return false;
    }
    const bool gap = m_count > 0 && interval > std::max(LEAST_GAP_MS, GAP_INTERVALS * usualInterval());
    m_intervals[static_cast<size_t>(m_next)] = interval;
    m_next = (m_next + 1) % REMEMBERED;
    m_count = std::min(m_count + 1, REMEMBERED);
    return gap;
}

void PlotGaps::reset()
{
    m_read = false;
    m_count = 0;
    m_next = 0;
}

int PlotGaps::usualInterval() const
{
    std::array<int, REMEMBERED> intervals = m_intervals;
    const auto end = intervals.begin() + m_count;
    const auto middle = intervals.begin() + m_count / 2;
    std::nth_element(intervals.begin(), middle, end);
    return *middle;
}

} // namespace torvane
