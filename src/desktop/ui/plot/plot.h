#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

#include <memory>
#include <vector>

#include "ui/plot/plotdatamodel.h"
#include "ui/plot/plotgaps.h"

namespace vantrel {
class PlotCalc;
}

namespace torvane {

class PlotCurve;
class PlotLegend;
class PlotView;

// One series of a plot widget: keeps its recent samples, scales them into the
// view's pixels against a sliding time window and feeds its curve, its legend
// and the view's horizontal grid. The right edge is now, the left edge one
// window ago: a sample stands at the time it was read, on the same clock for
// every series, however long ago its series was last read. The line leaves
// out the gaps in the readings (see PlotGaps). The value scale always holds 0.
class Plot {
public:
    // Samples older than the window plus this margin are dropped.
    static constexpr double kKeptBeyondWindow = 10.0;

    // Owns the scale, the curve and the legend; the view is shared.
    Plot(vantrel::PlotCalc* scale, PlotCurve* curve, PlotLegend* legend, PlotView* view);
    ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    void addSample(const std::shared_ptr<PlotDataModel>& sample);
    void setSamples(const std::vector<std::shared_ptr<PlotDataModel>>& samples);
    void rescale();
    void draw();
    void setColor(const QColor& color);
    void setTimeWindow(int seconds);
    void setSize(int height, int width);
    // Before the first sample: the series' range in the intervals the
    // legend's height holds.
    void fitLegend();

    const std::vector<std::shared_ptr<PlotDataModel>>& samples() const { return m_samples; }
    // The points of the last mapping pass, one per sample.
    const QList<QPointF>& points() const;
    // The sample at `index` follows a gap in the readings: the line does not
    // join it to the one before.
    bool startsRun(size_t index) const { return index < m_runStarts.size() && m_runStarts[index]; }
    PlotLegend* legend() const { return m_legend; }
    PlotCurve* curve() const { return m_curve; }
    const vantrel::PlotCalc& scale() const { return *m_scale; }

private:
    bool updateRange();
    void map();
    void mapPoints() const;
    void trace();
    static double ageOf(const PlotDataModel& sample, int nowMs);
    // Seconds from `fromMs` to the sample's time (or `toMs`), either way
    // round midnight: within half a day of each other.
    static double secondsBetween(int fromMs, int toMs);
    void dropOld(int nowMs);
    void widenRange(double value);

    vantrel::PlotCalc* m_scale;
    PlotCurve* m_curve;
    PlotLegend* m_legend;
    PlotView* m_view;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    int m_timeWindow = 60;
    int m_height = 1;
    int m_width = 1;
    bool m_dirty = true;
    std::vector<std::shared_ptr<PlotDataModel>> m_samples;
    // Beside each sample: whether it follows a gap.
    std::vector<bool> m_runStarts;
    PlotGaps m_gaps;
    // The raw range of the kept samples (0 included), kept up to date as
    // samples come and go instead of being counted again on every pass.
    double m_high = 0.0;
    double m_low = 0.0;
    bool m_rangeStale = false;
    // A pass fixes where the points lie; they are worked out when they are
    // read or drawn. Samples arrive far more often than the widget draws.
    struct Pass {
        int nowMs = 0;
        int window = 1;
        double xScale = 1.0;
        double yScale = 1.0;
        double upper = 0.0;
        double lower = 0.0;
    };
    Pass m_pass;
    mutable bool m_pointsStale = false;
    bool m_curveStale = false;
    // The curve is traced relative to the time of day `m_anchorMs`: between
    // two traces a pass only moves it and hands it the samples that came.
    // It is traced anew when the scales change, the samples are replaced or
    // a time window has passed since the last trace (which then leaves out
    // the samples that aged out in between).
    bool m_retrace = true;
    int m_anchorMs = 0;
    // The leading samples the curve has.
    size_t m_traced = 0;
    mutable QList<QPointF> m_points;
};

} // namespace torvane
