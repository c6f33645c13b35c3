#pragma once

#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QTime>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "ui/plot/plot.h"
#include "ui/plot/plotclock.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plotview.h"
#include "ui/plot/plotwidget.h"

namespace torvane::test {

// Checks of what a live plot draws against the readings it was given.

// Redraws the plot now and checks that every point of each series stands at
// the time its value was read, on the time axis of the view (the right edge
// is now, the left edge one time window ago), whatever series it belongs to.
inline void expectDrawnAtReadTimes(PlotWidget* plot, std::initializer_list<int> uids)
{
    const int before = PlotClock::now().msecsSinceStartOfDay();
    plot->refresh();
    const int after = PlotClock::now().msecsSinceStartOfDay();
    const double window = plot->timeWindow();
    const double xScale = plot->view()->width() / window;
    for (const int uid : uids) {
        const auto series = plot->series(uid);
        ASSERT_NE(series, nullptr) << uid;
        const auto& samples = series->samples();
        const auto& points = series->points();
        ASSERT_EQ(points.size(), static_cast<qsizetype>(samples.size())) << uid;
        // The first point out of place, and how many are.
        int misplaced = 0;
        std::string first;
        for (size_t i = 0; i < samples.size(); ++i) {
            const int read = samples[i]->time.msecsSinceStartOfDay();
            // The pass took its time between `before` and `after`.
            const double lowest = (window - (after - read) / 1000.0) * xScale;
            const double highest = (window - (before - read) / 1000.0) * xScale;
            const double x = points[static_cast<qsizetype>(i)].x();
            if (x >= lowest - 0.5 && x <= highest + 0.5)
                continue;
            if (misplaced++ == 0) {
                std::ostringstream out;
                out << "reading " << i << " of " << samples.size() << ", made " << (after - read) / 1000.0
                    << " s ago, is drawn at x = " << x << ", not within " << lowest << ".." << highest;
                first = out.str();
            }
        }
        EXPECT_EQ(misplaced, 0) << "series " << uid << ": " << first;
    }
}

// The longest time between two readings of a series, and where its two
// readings are drawn.
struct ReadingGap {
    int ms = 0;
    double fromX = 0.0;
    double toX = 0.0;
};

inline ReadingGap longestGap(const Plot& series)
{
    ReadingGap gap;
    const auto& samples = series.samples();
    const auto& points = series.points();
    for (size_t i = 1; i < samples.size() && static_cast<qsizetype>(i) < points.size(); ++i) {
        const int ms = samples[i - 1]->time.msecsTo(samples[i]->time);
        if (ms > gap.ms) {
            gap.ms = ms;
            gap.fromX = points[static_cast<qsizetype>(i) - 1].x();
            gap.toX = points[static_cast<qsizetype>(i)].x();
        }
    }
    return gap;
}

// The drawn segments of a series' curve (in view pixels) that reach from
// the reading before the gap, or before it, to the one after it or after it.
inline int segmentsAcross(const Plot& series, const ReadingGap& gap)
{
    QGraphicsPathItem* item = series.curve()->item();
    const QPainterPath path = item->path();
    int across = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        if (!path.elementAt(i).isLineTo())
            continue;
        const double from = item->mapToScene(QPointF(path.elementAt(i - 1))).x();
        const double to = item->mapToScene(QPointF(path.elementAt(i))).x();
        if (from <= gap.fromX + 0.5 && to >= gap.toX - 0.5)
            ++across;
    }
    return across;
}

// The drawn segments of a series' curve.
inline int segmentsOf(const Plot& series)
{
    const QPainterPath path = series.curve()->item()->path();
    int segments = 0;
    for (int i = 1; i < path.elementCount(); ++i)
        segments += path.elementAt(i).isLineTo() ? 1 : 0;
    return segments;
}

} // namespace torvane::test
