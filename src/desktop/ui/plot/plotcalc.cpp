#include "ui/plot/plotcalc.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel {

namespace {

constexpr double kIntMin = static_cast<double>(std::numeric_limits<int>::min());
constexpr double kIntMax = static_cast<double>(std::numeric_limits<int>::max());

// Truncates toward zero into the int range; a value that is not a number
// becomes 0, an infinite one the nearest end of the range.
int toInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= kIntMin) {
        return std::numeric_limits<int>::min();
    }
    if (value >= kIntMax) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

int clampToInt(std::int64_t value)
{
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

double stepOf(double range, double ticks)
{
    const double q = range / ticks;
    if (!(q > 0.0) || !std::isfinite(q)) {
        return 0.0;
    }
    // Where q is an exact power of ten the quotient of the logarithms may come
    // out just below the integer: n is then 10 and the step 10 × magnitude,
    // the same power of ten.
    const double e = std::floor(std::log(q) / std::log(10.0));
    const double magnitude = std::pow(10.0, e);
    const double n = q / magnitude;
    if (n > 5.0) {
        return 10 * magnitude;
    }
    if (n > 2.0) {
        return 5 * magnitude;
    }
    if (n > 1.0) {
        return magnitude + magnitude;
    }
    return magnitude;
}

} // namespace

double niceStep(int range, int ticks)
{
    return stepOf(static_cast<double>(range), static_cast<double>(ticks));
}

PlotCalc::PlotCalc(int minimum, int maximum, double margin)
    : m_min(minimum)
    , m_lower(0)
    , m_max(maximum)
    , m_upper(0)
    , m_ticks(0)
    , m_maxTicks(10)
    , m_margin(margin)
{
    update(true);
}

bool PlotCalc::setRange(int minimum, int maximum, int ticks)
{
    bool changed = false;
    if (maximum != m_max) {
        m_max = maximum;
        changed = true;
    }
    if (minimum != m_min) {
        m_min = minimum;
        changed = true;
    }
    if (ticks != m_maxTicks) {
        m_maxTicks = ticks;
        return update(true);
    }
    if (changed) {
        return update(false);
    }
    return false;
}

bool PlotCalc::update(bool force)
{
    // In 64 bits: the maximum plus one and the range overflow an int at the ends.
    const std::int64_t top = static_cast<std::int64_t>(m_max) + 1;
    const std::int64_t range = top - m_min;
    const double step =
        range > 0 && m_maxTicks > 0 ? stepOf(static_cast<double>(range), static_cast<double>(m_maxTicks)) : 0.0;

    int lower = m_min;
    int upper = clampToInt(top);
    int ticks = 0;
    const bool usable = step > 0.0 && std::isfinite(step);
    if (usable) {
        lower = toInt(std::floor(m_min / step) * step);
        upper = toInt(std::floor(static_cast<double>(top) / step + m_margin) * step);
    }
    if (upper == m_upper && lower == m_lower && !force) {
        return false;
    }
    m_upper = upper;
    m_lower = lower;
    if (usable) {
        ticks = toInt((static_cast<std::int64_t>(upper) - lower) / step);
    }
    m_ticks = ticks < 0 ? 0 : ticks;
    return true;
}

} // namespace vantrel
