#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace torvane::test {

// How often a wait looks at its condition when no event wakes it.
inline constexpr int kWaitTickMs = 5;

// Runs the event loop until the condition holds or the time is up; returns
// whether it holds. For results that arrive queued from other threads.
//
// The wait sleeps in the event loop: a queued signal or a timer wakes it at
// once, and a tick every few milliseconds catches conditions that change
// without an event (a future that ends, another thread's flag). Polling
// instead would wake a few dozen test processes a thousand times a second
// each and starve the simulated adapter's threads on a small machine.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(kWaitTickMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop until nothing is left to do now (the zero-delay timers
// of a set-up, queued signals already posted).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace torvane::test
