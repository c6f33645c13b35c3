#include "ui/plot/plotclock.h"

#include <mutex>

namespace torvane {

namespace {

std::mutex& sourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

PlotClock::Source& source()
{
    static PlotClock::Source current;
    return current;
}

} // namespace

QTime PlotClock::now()
{
    Source current;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        current = source();
    }
    return current ? current() : QTime::currentTime();
}

void PlotClock::setSource(Source next)
{
    std::lock_guard<std::mutex> lock(sourceMutex());
    source() = std::move(next);
}

} // namespace torvane
