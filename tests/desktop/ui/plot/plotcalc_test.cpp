/*
 * Checks how a scale is rounded to nice numbers. niceStep picks a step of 1, 2 or 5 times a power
 * of ten from a range and a tick request; PlotCalc turns it into int bounds and a tick count, on
 * construction and again in setRange. setRange depends on the state left by earlier calls, so
 * several tests look at its return value as well as the results. Worked examples come first, then
 * inputs that yield no step, the limits of int and a random sweep.
 */
#include "ui/plot/plotcalc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <random>

using vantrel::niceStep;
using vantrel::PlotCalc;

namespace {

struct ScaleCase {
    int minimum;
    int maximum;
    double margin;
    int lower;
    int upper;
    int ticks;
};

// GoogleTest finds this overload through the parameter's namespace and prints a failing case as
// readable text instead of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << c.minimum << ".." << c.maximum << " margin " << c.margin;
}

class PlotCalcConstruction : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PlotCalcConstruction, GivesNiceBoundsAndTickCount)
{
    const ScaleCase c = GetParam();
    const PlotCalc calc(c.minimum, c.maximum, c.margin);
    EXPECT_EQ(calc.lower(), c.lower);
    EXPECT_EQ(calc.upper(), c.upper);
    EXPECT_EQ(calc.tickCount(), c.ticks);
}

// The range counts one more than the difference. For -40..215 it is 256, a tenth is 25.6 and the
// step 50; the bounds -50 and 250 then span 300 / 50 = 6 ticks.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, PlotCalcConstruction,
                         ::testing::Values(ScaleCase{0, 1, 1.0, 0, 2, 10}, // upper 2.2 truncated
                                           ScaleCase{0, 8000, 1.5, 0, 9000, 9}, ScaleCase{-40, 215, 1.5, -50, 250, 6},
                                           ScaleCase{0, 6, 1.5, 0, 8, 8},
                                           ScaleCase{-1, 1, 1.5, -1, 2, 6}, // upper 2.5 truncated
                                           ScaleCase{0, 100, 0.0, 0, 100, 5},
                                           ScaleCase{0, 95, 0.0, 0, 90, 9},     // below the maximum
                                           ScaleCase{0, 0, 1.0, 0, 1, 10},      // constant signal, step 0.1
                                           ScaleCase{0, 99, 0.0, 0, 100, 10})); // maximum on a step boundary

// A quotient of exactly 2 or 5 times a power of ten is kept, and anything above moves up: 2 / 10
// stays 0.2, 3 / 10 becomes 0.5, and 800.1 becomes 1000.
TEST(NiceStep, StrictComparisonsKeepExactTwoAndFive)
{
    EXPECT_DOUBLE_EQ(niceStep(2, 10), 0.2);
    EXPECT_DOUBLE_EQ(niceStep(50, 10), 5.0);
    EXPECT_DOUBLE_EQ(niceStep(1, 10), 0.1);
    EXPECT_DOUBLE_EQ(niceStep(8001, 10), 1000.0);
    EXPECT_DOUBLE_EQ(niceStep(256, 10), 50.0);
    EXPECT_DOUBLE_EQ(niceStep(3, 10), 0.5);
}

// Rounding error must not push an exact power to a neighbouring step: 10000 / 10 is 1000, not 2000
// or 500.
TEST(NiceStep, ExactPowersOfTenGiveThemselves)
{
    EXPECT_DOUBLE_EQ(niceStep(1, 10), 0.1);
    EXPECT_DOUBLE_EQ(niceStep(10, 10), 1.0);
    EXPECT_DOUBLE_EQ(niceStep(100, 10), 10.0);
    EXPECT_DOUBLE_EQ(niceStep(10000, 10), 1000.0);
    EXPECT_DOUBLE_EQ(niceStep(1000, 1), 1000.0);
    EXPECT_DOUBLE_EQ(niceStep(1, 1000), 0.001);
}

// Zero stands for no step, so a caller has to check for it before dividing.
TEST(NiceStep, NoStepWithoutPositiveRangeAndTicks)
{
    EXPECT_EQ(niceStep(10, 0), 0.0);
    EXPECT_EQ(niceStep(10, -3), 0.0);
    EXPECT_EQ(niceStep(0, 10), 0.0);
    EXPECT_EQ(niceStep(-5, 10), 0.0);
}

TEST(PlotCalcSetRange, NewTickRequestForcesTheCalculation)
{
    PlotCalc calc(0, 100, 0.0);
    // The bounds stay 0..100, but five ticks need a step of 50 instead of 20, so the count falls
    // from 5 to 2 and the call reports a change.
    EXPECT_TRUE(calc.setRange(0, 100, 5));
    EXPECT_EQ(calc.lower(), 0);
    EXPECT_EQ(calc.upper(), 100);
    EXPECT_EQ(calc.tickCount(), 2);
    EXPECT_FALSE(calc.setRange(0, 100, 5));
}

TEST(PlotCalcSetRange, UnmovedBoundsKeepTheOldTickCount)
{
    PlotCalc calc(0, 99, 0.0);
    ASSERT_EQ(calc.tickCount(), 10);
    // On its own 0..100 would get step 20 and 5 ticks. Since the rounded bounds are still 0..100
    // and the request is still ten, the old 10 ticks stay and the call returns false.
    EXPECT_FALSE(calc.setRange(0, 100, 10));
    EXPECT_EQ(calc.lower(), 0);
    EXPECT_EQ(calc.upper(), 100);
    EXPECT_EQ(calc.tickCount(), 10);
    EXPECT_FALSE(calc.setRange(0, 100, 10));
}

TEST(PlotCalcSetRange, MovedBoundsStoreNewResults)
{
    PlotCalc calc(0, 100, 1.5);
    EXPECT_TRUE(calc.setRange(-40, 215, 10));
    EXPECT_EQ(calc.lower(), -50);
    EXPECT_EQ(calc.upper(), 250);
    EXPECT_EQ(calc.tickCount(), 6);
}

struct DegenerateCase {
    const char* name;
    int minimum;
    int maximum;
    int ticks;
    int lower;
    int upper;
};

// Without a step the lower bound is the minimum and the upper one the maximum plus one, which
// stops at INT_MAX instead of overflowing. 10..9 has a range of zero and so ends up as 10..10.
TEST(PlotCalcDegenerate, DefinedResultsWithoutAStep)
{
    const DegenerateCase cases[] = {
        {"zero ticks", 0, 100, 0, 0, 101},
        {"negative ticks", -5, 7, -3, -5, 8},
        {"maximum below minimum", 10, 5, 10, 10, 6},
        {"maximum just below minimum", 10, 9, 10, 10, 10},
        {"lowest int, no ticks", INT_MIN, INT_MAX, 0, INT_MIN, INT_MAX},
        {"highest int below minimum", INT_MAX, INT_MIN, 10, INT_MAX, INT_MIN + 1},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlotCalc calc(0, 1, 1.5);
        EXPECT_TRUE(calc.setRange(c.minimum, c.maximum, c.ticks));
        EXPECT_EQ(calc.lower(), c.lower);
        EXPECT_EQ(calc.upper(), c.upper);
        EXPECT_EQ(calc.tickCount(), 0);
    }
}

TEST(PlotCalcDegenerate, ExtremeRangesStayInsideInt)
{
    // The span of all ints does not fit an int, so the range has to be computed in a wider type.
    const PlotCalc full(INT_MIN, INT_MAX, 1.5);
    EXPECT_LE(full.lower(), INT_MIN / 2);
    EXPECT_EQ(full.upper(), INT_MAX);
    EXPECT_GE(full.tickCount(), 0);

    const PlotCalc top(INT_MAX, INT_MAX, 1.0);
    EXPECT_LE(top.lower(), INT_MAX);
    EXPECT_EQ(top.upper(), INT_MAX);
    EXPECT_GE(top.tickCount(), 0);

    const PlotCalc bottom(INT_MIN, INT_MIN, 0.0);
    EXPECT_EQ(bottom.lower(), INT_MIN);
    EXPECT_GE(bottom.tickCount(), 0);

    PlotCalc calc(0, 10, 1.5);
    // Zero ticks leave the scale without a step; the next usable request must recover from that
    // state.
    calc.setRange(0, 10, 0);
    EXPECT_EQ(calc.tickCount(), 0);
    EXPECT_TRUE(calc.setRange(0, 10, 10)); // back to a usable request
    EXPECT_EQ(calc.lower(), 0);
    EXPECT_EQ(calc.upper(), 14); // step 2: floor(5.5 + 1.5) × 2
    EXPECT_EQ(calc.tickCount(), 7);
}

TEST(PlotCalcSweep, BoundsAreStepMultiplesAroundTheData)
{
    // A fixed seed makes a failing case come back on the next run.
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> minimumOf(-1000, 1000);
    std::uniform_int_distribution<int> spanOf(0, 5000);
    std::uniform_int_distribution<int> ticksOf(1, 60);
    const double margins[] = {0.0, 1.0, 1.5};
    for (int i = 0; i < 100000; ++i) {
        const int minimum = minimumOf(random);
        const int maximum = minimum + spanOf(random);
        const int ticks = ticksOf(random);
        const double margin = margins[i % 3];
        PlotCalc calc(minimum, maximum, margin);
        calc.setRange(minimum, maximum, ticks);

        const int range = maximum + 1 - minimum;
        const double step = niceStep(range, ticks);
        const double q = static_cast<double>(range) / ticks;
        // Bounds are stored as ints, so a fractional multiple loses its fraction and may lie less
        // than one away from the grid. For steps of 1 or less this accepts any int.
        const auto onGrid = [step](int bound) {
            const double n = bound / step;
            return std::fabs(n - std::round(n)) < 1e-6 || std::fabs(bound - std::round(n) * step) < 1.0;
        };
        ASSERT_GE(step, q * (1 - 1e-12)) << minimum << " " << maximum << " " << ticks;
        ASSERT_LE(calc.lower(), minimum);
        ASSERT_TRUE(onGrid(calc.lower())) << minimum << " " << maximum << " " << ticks;
        ASSERT_TRUE(onGrid(calc.upper())) << minimum << " " << maximum << " " << ticks;
        ASSERT_GE(calc.tickCount(), 0);
        // With a margin below one the upper bound may end under the maximum, as 0..95 with margin
        // 0 gives 90.
        if (margin >= 1.0) {
            ASSERT_GT(calc.upper(), maximum) << minimum << " " << maximum << " " << ticks;
        }
    }
}

} // namespace
