#pragma once

#include <QTime>

#include "ui/plot/plotclock.h"

// Sets the plots' time of day for one test and puts the system clock back.
class PlotTestClock {
public:
    explicit PlotTestClock(QTime start = QTime(12, 0))
        : m_now(start)
    {
        torvane::PlotClock::setSource([this] { return m_now; });
    }
    ~PlotTestClock() { torvane::PlotClock::setSource({}); }
    PlotTestClock(const PlotTestClock&) = delete;
    PlotTestClock& operator=(const PlotTestClock&) = delete;

    QTime now() const { return m_now; }
    void set(QTime now) { m_now = now; }
    void advance(int msecs) { m_now = m_now.addMSecs(msecs); }

private:
    QTime m_now;
};
