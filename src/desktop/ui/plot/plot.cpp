#include "ui/plot/plot.h"

#include <QLayout>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/plot/plotcalc.h"
#include "ui/plot/plotclock.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"

namespace torvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;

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
    m_runStarts.push_back(m_gaps.follows(sample->time));
    widenRange(sample->value);
    map();
}

void Plot::setSamples(const std::vector<std::shared_ptr<PlotDataModel>>& samples)
{
    if (&samples != &m_samples) {
        m_samples = samples;
        m_rangeStale = true;
    }
    m_gaps.reset();
    m_runStarts.clear();
    m_runStarts.reserve(m_samples.size());
    for (const auto& sample : m_samples) {
        m_runStarts.push_back(sample && m_gaps.follows(sample->time));
    }
    m_retrace = true;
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
    if (m_curveStale) {
        m_curveStale = false;
        trace();
    }
    m_curve->draw();
}

void Plot::trace()
{
    const Pass& pass = m_pass;
    const auto place = [&](const PlotDataModel& sample) {
        const double age =
            sample.time.isValid() ? -secondsBetween(m_anchorMs, sample.time.msecsSinceStartOfDay()) : 0.0;
        return QPointF(-age * pass.xScale, ((pass.upper - pass.lower) - sample.value + pass.lower) * pass.yScale);
    };
    // The samples from `from` on, each after a lifted pen where it follows a
    // gap (not the first of a trace: nothing stands before it).
    const auto placeFrom = [&](size_t from, size_t first) {
        QList<QPointF> placed;
        placed.reserve(static_cast<qsizetype>(m_samples.size() - from));
        for (size_t i = from; i < m_samples.size(); ++i) {
            if (i > first && m_runStarts[i]) {
                placed.append(PlotCurve::penUp());
            }
            placed.append(place(*m_samples[i]));
        }
        return placed;
    };
    const double sinceAnchor = secondsBetween(m_anchorMs, pass.nowMs);
    if (m_retrace || m_traced > m_samples.size() || sinceAnchor < 0.0 || sinceAnchor > pass.window) {
        m_retrace = false;
        m_anchorMs = pass.nowMs;
        m_traced = m_samples.size();
        m_curve->setTrace(placeFrom(0, 0), pass.window * pass.xScale);
        return;
    }
    const QList<QPointF> newer = placeFrom(m_traced, m_traced == 0 ? 0 : m_traced - 1);
    m_traced = m_samples.size();
    m_curve->appendTrace(newer);
    m_curve->setOffset((pass.window - sinceAnchor) * pass.xScale);
}

void Plot::setColor(const QColor& color)
{
    m_curve->setColor(color);
    m_legend->setColor(color);
}

void Plot::setTimeWindow(int seconds)
{
    m_timeWindow = seconds;
    m_dirty = true;
}

void Plot::setSize(int height, int width)
{
    if (height != m_height || width != m_width) {
        m_height = height;
        m_width = width;
        m_dirty = true;
    }
    fitLegend();
}

void Plot::fitLegend()
{
    if (!m_samples.empty()) {
        return; // the samples' range is fitted as they come
    }
    // The series' own range until the first sample, in as many intervals as
    // the legend's height holds: the intervals made before the legend had a
    // height would put the labels on top of each other.
    const int budget = std::max(1, m_legend->maxTickCount());
    if (m_scale->setRange(m_scale->minimum(), m_scale->maximum(), budget)) {
        m_legend->setRange(m_scale->lower(), m_scale->upper(), m_scale->tickCount());
        m_view->setHorizontalGridCount(m_scale->tickCount());
    }
}

const QList<QPointF>& Plot::points() const
{
    if (m_pointsStale) {
        mapPoints();
    }
    return m_points;
}

double Plot::secondsBetween(int fromMs, int toMs)
{
    constexpr int kDayMs = 86400000;
    int ms = (toMs - fromMs) % kDayMs;
    if (ms > kDayMs / 2) {
        ms -= kDayMs;
    } else if (ms <= -kDayMs / 2) {
        ms += kDayMs;
    }
    return ms / 1000.0;
}

double Plot::ageOf(const PlotDataModel& sample, int nowMs)
{
    // QTime::msecsTo without its checks on every point: 0 for an invalid time.
    if (!sample.time.isValid()) {
        return 0.0;
    }
    double age = (nowMs - sample.time.msecsSinceStartOfDay()) / 1000.0;
    // Stamped before midnight, mapped after it.
    if (age < 0.0) {
        age += kSecondsPerDay;
    }
    return age;
}

void Plot::dropOld(int nowMs)
{
    const double keep = std::max(m_timeWindow, 0) + kKeptBeyondWindow;
    // Samples arrive in time order: the old ones lead.
    auto firstKept = std::find_if(m_samples.begin(), m_samples.end(),
                                  [&](const auto& sample) { return ageOf(*sample, nowMs) <= keep; });
    if (firstKept == m_samples.begin()) {
        return;
    }
    // Only a sample that set an end of the range makes it count again.
    for (auto it = m_samples.begin(); it != firstKept && !m_rangeStale; ++it) {
        const double v = (*it)->value;
        m_rangeStale = (v > 0.0 && std::ceil(v) >= m_high) || (v < 0.0 && std::floor(v) <= m_low);
    }
    const auto dropped = static_cast<size_t>(firstKept - m_samples.begin());
    m_traced = m_traced > dropped ? m_traced - dropped : 0;
    m_samples.erase(m_samples.begin(), firstKept);
    m_runStarts.erase(m_runStarts.begin(), m_runStarts.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void Plot::widenRange(double value)
{
    if (value > m_high) {
        m_high = std::ceil(value);
    } else if (value < m_low) {
        m_low = std::floor(value);
    }
}

bool Plot::updateRange()
{
    if (m_rangeStale) {
        m_high = 0.0;
        m_low = 0.0;
        for (const auto& sample : m_samples) {
            widenRange(sample->value);
        }
        m_rangeStale = false;
    }
    // A legend shorter than one slot still gets one interval.
    const int budget = std::max(1, m_legend->maxTickCount());
    return m_scale->setRange(clampedInt(m_low), clampedInt(m_high), budget);
}

void Plot::map()
{
    QTime now = PlotClock::now();
    if (!now.isValid()) {
        now = QTime(0, 0);
    }
    const int nowMs = now.msecsSinceStartOfDay();
    dropOld(nowMs);
    const bool changed = updateRange();
    const int window = m_timeWindow > 0 ? m_timeWindow : 1;
    if (changed || m_dirty) {
        m_xScale = static_cast<double>(m_width) / window;
        const int span = m_scale->upper() - m_scale->lower();
        m_yScale = static_cast<double>(m_height) / (span > 0 ? span : 1);
        m_dirty = false;
        m_retrace = true;
    }
    if (m_samples.empty()) {
        // Nothing kept: the curve is cleared at once.
        m_pointsStale = false;
        m_curveStale = false;
        m_retrace = true;
        m_traced = 0;
        m_points.clear();
        m_curve->setPoints(m_points);
        return;
    }
    // Every series is placed against the time of this pass: a sample stands
    // at its age, whenever its series was last read.
    m_pass = Pass{nowMs,
                  window,
                  m_xScale,
                  m_yScale,
                  static_cast<double>(m_scale->upper()),
                  static_cast<double>(m_scale->lower())};
    m_pointsStale = true;
    m_curveStale = true;
    if (changed) {
        m_legend->setRange(m_scale->lower(), m_scale->upper(), m_scale->tickCount());
        m_view->setHorizontalGridCount(m_scale->tickCount());
    }
}

void Plot::mapPoints() const
{
    m_pointsStale = false;
    const Pass& pass = m_pass;
    // Reuses the list's storage unless the curve still shares it.
    m_points.resize(0);
    m_points.reserve(static_cast<qsizetype>(m_samples.size()));
    for (const auto& kept : m_samples) {
        const PlotDataModel& sample = *kept;
        const double x = (pass.window - ageOf(sample, pass.nowMs)) * pass.xScale;
        const double y = ((pass.upper - pass.lower) - sample.value + pass.lower) * pass.yScale;
        m_points.append(QPointF(x, y));
    }
}

} // namespace torvane
