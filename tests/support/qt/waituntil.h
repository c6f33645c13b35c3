#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace torvane::test {

// Runs the event loop until the condition holds or the time is up; returns
// whether it holds. For results that arrive queued from other threads.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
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
