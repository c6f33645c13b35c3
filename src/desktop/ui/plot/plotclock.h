#pragma once

#include <QTime>

#include <functional>

namespace torvane {

// Time of day of the live plots: stamps samples and ages them. Tests set their
// own source; an empty source is the system clock. Safe from any thread.
class PlotClock {
public:
    using Source = std::function<QTime()>;

    static QTime now();
    static void setSource(Source source);
};

} // namespace torvane
