#pragma once

namespace vantrel {

// The step of an axis over `range` units in at most `ticks` intervals: 1, 2 or
// 5 times a power of ten, or the next power of ten, never smaller than
// range / ticks. A range or tick count of 0 or less has no step: 0.0.
double niceStep(int range, int ticks);

// Nice bounds and a tick count for an integer value range. The lower bound is
// the minimum rounded down to a multiple of the step; the upper bound is the
// maximum plus one, lifted by `margin` steps and rounded down to a multiple of
// the step. Plain data, used on the GUI thread only.
class PlotCalc {
public:
    PlotCalc(int minimum, int maximum, double margin);

    // Takes a new data range and tick request. Returns whether new bounds (or,
    // for a changed tick request, a new calculation) were stored.
    bool setRange(int minimum, int maximum, int ticks);

    // The raw range last given.
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    int tickCount() const { return m_ticks; }

private:
    bool update(bool force);

    int m_min;
    int m_lower;
    int m_max;
    int m_upper;
    int m_ticks;
    int m_maxTicks;
    double m_margin;
};

} // namespace vantrel
