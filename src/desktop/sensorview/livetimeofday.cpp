/*
 * Keeps one replaceable time source behind a lock; with none set, the system clock answers.
 */
#include "livetimeofday.h"

#include <mutex>

namespace torvane {

namespace {

std::mutex& sourceLock()
{
    static std::mutex lock;
    return lock;
}

std::function<QTime()>& source()
{
    static std::function<QTime()> function;
    return function;
}

} // namespace

QTime liveTimeOfDay()
{
    std::function<QTime()> copy;
    {
        std::lock_guard<std::mutex> guard(sourceLock());
        copy = source();
    }
    // Called after the lock is released, so a slow source holds up no other reader.
    return copy ? copy() : QTime::currentTime();
}

void setLiveTimeOfDaySource(std::function<QTime()> function)
{
    std::lock_guard<std::mutex> guard(sourceLock());
    source() = std::move(function);
}

} // namespace torvane
