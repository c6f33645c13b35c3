#pragma once

#include <QTime>

#include <functional>

namespace torvane {

// The local time of day that the live-data code stamps its readings with
// (the sensor data log, the plot samples): the plots' clock (PlotClock) under
// the live table's name, so both share one source. Tests put a source of their
// own in place; an empty function restores the system clock. Any thread.
QTime liveTimeOfDay();
void setLiveTimeOfDaySource(std::function<QTime()> source);

} // namespace torvane
