#pragma once

#include <QColor>
#include <QGraphicsPathItem>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "ui/plot/plot.h"
#include "ui/plot/plotclock.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plotlegend.h"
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

// Checks of what a plot shows, read from a picture of the window it stands
// in (light theme).

// The rows of the picture, within the plot widget's height, where a
// horizontal line of the frame's grey or black runs 41 pixels through the
// middle of the view: the view's top edge, its bottom edge, then the time
// axis' line, each a run of one or two rows. The grid is dotted, text is
// never that wide, and the series' colours are not grey. Window coordinates.
inline QList<int> drawnFrameRows(const QImage& window, QWidget* windowWidget, PlotWidget* plot)
{
    const QPoint origin = plot->mapTo(windowWidget, QPoint(0, 0));
    const int middle = plot->view()->mapTo(windowWidget, QPoint(plot->view()->width() / 2, 0)).x();
    const auto grey = [&](int x, int y) {
        const QColor c = window.pixelColor(x, y);
        return std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 &&
               std::max({c.red(), c.green(), c.blue()}) < 170;
    };
    QList<int> rows;
    for (int y = std::max(0, origin.y()); y < std::min(window.height(), origin.y() + plot->height()); ++y) {
        bool line = true;
        for (int x = middle - 20; x <= middle + 20 && line; ++x)
            line = x >= 0 && x < window.width() && grey(x, y);
        if (line)
            rows << y;
    }
    return rows;
}

// The runs of those rows: first and last row of each.
inline QList<std::pair<int, int>> rowRuns(const QList<int>& rows)
{
    QList<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.isEmpty() && runs.last().second + 1 == row)
            runs.last().second = row;
        else
            runs << std::make_pair(row, row);
    }
    return runs;
}

// The rows of a legend's picture that hold ink of its labels (dark pixels in
// the labels' column), as runs: one run per label drawn.
inline QList<std::pair<int, int>> drawnLabelRuns(PlotLegend* legend)
{
    const QImage picture = legend->grab().toImage();
    const QRect column = legend->labelBox(0);
    QList<int> rows;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = std::max(0, column.left()); x <= std::min(picture.width() - 1, column.right()); ++x) {
            if (picture.pixelColor(x, y).lightness() < 110) {
                rows << y;
                break;
            }
        }
    }
    return rowRuns(rows);
}

} // namespace torvane::test
