#include "ui/plot/plotclock.h"

#include <chrono>
#include <mutex>

namespace torvane {

namespace {

// The system clock's time of day is read through the time zone (a look at
// the zone file on every read): samples and passes ask many times a second.
// It is read at most this often; in between, the steady clock adds the time
// that passed. A change of the clock or of the zone shows within this time.
constexpr std::chrono::milliseconds kSystemReadEvery(1000);

struct ClockState {
    std::mutex mutex;
    PlotClock::Source source;
    bool read = false;
    std::chrono::steady_clock::time_point readAt;
    int readMs = 0;
};

ClockState& state()
{
    static ClockState current;
    return current;
}

} // namespace

QTime PlotClock::now()
{
    ClockState& clock = state();
    PlotClock::Source current;
    {
        std::lock_guard<std::mutex> lock(clock.mutex);
        if (!clock.source) {
            const auto at = std::chrono::steady_clock::now();
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(at - clock.readAt);
            if (clock.read && since.count() >= 0 && since < kSystemReadEvery) {
                return QTime::fromMSecsSinceStartOfDay(0).addMSecs(clock.readMs + static_cast<int>(since.count()));
            }
            const QTime system = QTime::currentTime();
            clock.read = system.isValid();
            clock.readAt = at;
            clock.readMs = system.msecsSinceStartOfDay();
            return system;
        }
        current = clock.source;
    }
    return current();
}

void PlotClock::setSource(Source next)
{
    ClockState& clock = state();
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.source = std::move(next);
    clock.read = false;
}

} // namespace torvane
