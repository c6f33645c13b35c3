#pragma once

#include <QTime>

#include <functional>

namespace torvane {

// The local time of day that the live-data code stamps its readings with
// (the sensor data log, the plot samples). Tests put a source of their own in
// place; an empty function restores the system clock. Any thread may read it;
// set it only while no reader runs.
QTime liveTimeOfDay();
void setLiveTimeOfDaySource(std::function<QTime()> source);

} // namespace torvane
