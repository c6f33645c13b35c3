#include "pages/livedata/livetimeofday.h"

#include "ui/plot/plotclock.h"

namespace torvane {

// One clock for all live data: the recording and the plots stamp their
// readings from the same source, so a test's time reaches both.
QTime liveTimeOfDay()
{
    return PlotClock::now();
}

void setLiveTimeOfDaySource(std::function<QTime()> function)
{
    PlotClock::setSource(std::move(function));
}

} // namespace torvane
