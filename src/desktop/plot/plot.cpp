/*
 * Turns timed samples into the pixel points of a scrolling curve and keeps value scale, legend and
 * grid in step with them. New samples, a replaced list and rescale() all go through map(), which
 * drops what is too old, fits the value range, converts time and value to pixels and hands the
 * points to the curve. The setters for size and time window only mark the pixel factors as stale,
 * so they take effect with the next map().
 */
#include "plot.h"

#include <QLayout>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>

#include "plot/plotcalc.h"
#include "plot/plotclock.h"
#include "plot/plotcurve.h"
#include "plot/plotlegend.h"
#include "plot/plotview.h"

namespace torvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kOffsetStep = 0.05;

// Converting a double outside the range of int is undefined behaviour, so the value is pinned
// first: 1e12 gives INT_MAX, and so does infinity.
int clampedInt(double value)
{
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace

Plot::Plot(vantrel::PlotCalc* scale, PlotCurve* curve, PlotLegend* legend, PlotView* view)
    : m_scale(scale)
    , m_curve(curve)
    , m_legend(legend)
    , m_view(view)
{
    m_legend->setRange(m_scale->lower(), m_scale->upper(), m_scale->tickCount());
    m_view->setHorizontalGridCount(m_scale->tickCount());
}

Plot::~Plot()
{
    // Scale, curve and legend are owned here; the view is not and is left alone.
    delete m_scale;
    delete m_curve;
    if (m_legend) {
        if (QWidget* owner = m_legend->parentWidget(); owner && owner->layout()) {
            owner->layout()->removeWidget(m_legend);
        }
        delete m_legend;
    }
}

void Plot::addSample(const std::shared_ptr<PlotDataModel>& sample)
{
    if (!sample) {
        return;
    }
    m_samples.push_back(sample);
    map();
}

void Plot::setSamples(const std::vector<std::shared_ptr<PlotDataModel>>& samples)
{
    // Handing in the plot's own list just maps it again. Entries must not be null: only
    // addSample() checks, and map() dereferences them.
    if (&samples != &m_samples) {
        m_samples = samples;
    }
    map();
}

void Plot::rescale()
{
    if (!m_samples.empty()) {
        map();
    }
}

void Plot::draw()
{
    m_curve->draw();
}

void Plot::setColor(const QColor& color)
{
    m_curve->setColor(color);
    m_legend->setColor(color);
}

void Plot::setOffset(double seconds)
{
    m_offset = seconds;
    m_leastOffset = seconds;
}

void Plot::setTimeWindow(int seconds)
{
    m_timeWindow = seconds;
    m_dirty = true;
}

void Plot::setSize(int height, int width)
{
    m_height = height;
    m_width = width;
    m_dirty = true;
}

double Plot::ageOf(const PlotDataModel& sample, const QTime& now) const
{
    // QTime::msecsTo without its checks on every point: 0 for an invalid time.
    if (!sample.time.isValid()) {
        return 0.0;
    }
    // From 23:59:59 to 00:00:01 this gives 1 - 86399 = -86398 s; the day added below makes it the
    // true 2 s.
    double age = (now.msecsSinceStartOfDay() - sample.time.msecsSinceStartOfDay()) / 1000.0;
    // Stamped before midnight, mapped after it.
    if (age < 0.0) {
        age += kSecondsPerDay;
    }
    return age;
}

void Plot::dropOld(const QTime& now)
{
    const double keep = std::max(m_timeWindow, 0) + kKeptBeyondWindow;
    // Samples arrive in time order: the old ones lead.
    auto firstKept = std::find_if(m_samples.begin(), m_samples.end(),
                                  [&](const auto& sample) { return ageOf(*sample, now) <= keep; });
    m_samples.erase(m_samples.begin(), firstKept);
}

bool Plot::updateRange()
{
    // Starting at 0 keeps zero in the range: values 2.3 and 7.1 give 0 to 8, and -1.5 alone gives
    // -2 to 0.
    double hi = 0.0;
    double lo = 0.0;
    for (const auto& sample : m_samples) {
        const double v = sample->value;
        if (v > hi) {
            hi = std::ceil(v);
        } else if (v < lo) {
            lo = std::floor(v);
        }
    }
    // A legend shorter than one slot still gets one interval.
    const int budget = std::max(1, m_legend->maxTickCount());
    return m_scale->setRange(clampedInt(lo), clampedInt(hi), budget);
}

void Plot::map()
{
    QTime now = PlotClock::now();
    if (!now.isValid()) {
        now = QTime(0, 0);
    }
    dropOld(now);
    const bool changed = updateRange();
    const int window = m_timeWindow > 0 ? m_timeWindow : 1;
    if (changed || m_dirty) {
        m_xScale = static_cast<double>(m_width) / window;
        const int span = m_scale->upper() - m_scale->lower();
        m_yScale = static_cast<double>(m_height) / (span > 0 ? span : 1);
        m_dirty = false;
    }
    const double upper = m_scale->upper();
    const double lower = m_scale->lower();

    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(m_samples.size()));
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        const PlotDataModel& sample = *m_samples[i];
        const double age = ageOf(sample, now);
        // With a 60 s window, 600 pixels and no offset, a second is 10 pixels: age 0 lands on the
        // right edge at 600, age 15 at 450.
        const double x = (window + m_offset - age) * m_xScale;
        // Screen y grows downwards. The sum comes to upper minus value, so the top of the range
        // lies at 0.
        const double y = ((upper - lower) - sample.value + lower) * m_yScale;
        points.append(QPointF(x, y));
        if (i + 1 == m_samples.size()) {
            if (x < m_width) {
                // The newest sample fell short of the right edge, so the next mapping shifts the
                // curve 0.05 s further right; the points of this one keep their place.
                m_offset += kOffsetStep;
            } else if (x > m_width) {
                // After a stall the offset would keep new samples off-screen
                // for good: bring the newest back to the right edge.
                m_offset = std::max(age, m_leastOffset);
            }
        }
    }
    if (changed && !points.isEmpty()) {
        m_legend->setRange(m_scale->lower(), m_scale->upper(), m_scale->tickCount());
        m_view->setHorizontalGridCount(m_scale->tickCount());
    }
    m_points = points;
    m_curve->setPoints(points);
}

} // namespace torvane
