// One series: value range, mapping into view pixels, gaps and kept samples.
#include "plottestclock.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotcalc.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plotgaps.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <gtest/gtest.h>

#include <cmath>

using namespace torvane;

namespace {

// Fixture for one plot of 60 s over 600 px, so x moves 10 px for each second: a reading of age a
// stands at (60 - a) * 10. The height is 400 px. Every age is measured against the test clock,
// which stands still until a test advances it.
class PlotTest : public ::testing::Test {
protected:
    PlotTest()
    {
        view.resize(600, 400);
        // Ten whole slots of height give the legend a budget of ten ticks, the same number the
        // tests hand to their own PlotCalc.
        legend->resize(60, budget * slotHeight());
        plot = std::make_unique<Plot>(new vantrel::PlotCalc(0, 100, 1.5), new PlotCurve(&scene), legend, &view);
        plot->setTimeWindow(60);
        // Height comes first here, the reverse of the view's resize above.
        plot->setSize(400, 600);
    }

    int slotHeight() const { return QFontMetrics(legend->font()).height() + 10; }

    // The age counts back from the clock at the moment of the call, so a sample(0, v) made after
    // an advance is newer than one made before it. Ages are rounded to whole milliseconds: 70.5 s
    // becomes 70500.
    std::shared_ptr<PlotDataModel> sample(double ageSeconds, double value) const
    {
        auto made = std::make_shared<PlotDataModel>();
        made->time = clock.now().addMSecs(-static_cast<int>(std::lround(ageSeconds * 1000)));
        made->value = value;
        return made;
    }

    PlotTestClock clock;
    int budget = 10;
    QGraphicsScene scene;
    PlotView view{&scene};
    PlotLegend* legend = new PlotLegend(0, "Speed");
    // Declared last and so destroyed first, while the scene and view it works on still exist.
    std::unique_ptr<Plot> plot;
};

// The raw range takes in zero and is widened to whole numbers before the scale rounds it: -3.5 and
// 12.3 give -4..13, while 5, 20 and 7 give 0..20 and not 5..20.
TEST_F(PlotTest, RangeHoldsZeroAndRoundsOutward)
{
    const struct {
        std::vector<double> values;
        int lo;
        int hi;
    } cases[] = {
        {{12.3}, 0, 13},         {{-0.2}, -1, 0}, {{5, 20, 7}, 0, 20},
        {{-5, -20, -7}, -20, 0}, {{0, 0}, 0, 0},  {{-3.5, 12.3}, -4, 13},
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<PlotDataModel>> samples;
        for (double v : c.values) {
            samples.push_back(sample(1, v));
        }
        plot->setSamples(samples);
        // The expected bounds come from a second PlotCalc with the same margin and budget, so this
        // test pins the raw range and leaves the rounding to the PlotCalc tests.
        vantrel::PlotCalc expected(0, 100, 1.5);
        expected.setRange(c.lo, c.hi, budget);
        EXPECT_EQ(plot->scale().lower(), expected.lower()) << c.lo << ".." << c.hi;
        EXPECT_EQ(plot->scale().upper(), expected.upper()) << c.lo << ".." << c.hi;
        // The legend must show the rounded bounds of the scale, not the raw range, or its labels
        // would not match the curve.
        EXPECT_EQ(legend->minimum(), expected.lower());
        EXPECT_EQ(legend->maximum(), expected.upper());
        EXPECT_EQ(legend->steps(), expected.tickCount());
    }
}

TEST_F(PlotTest, MapsAgeToXAndValueToY)
{
    // Ages 61, 30 and 0 map to (60 - 61) * 10 = -10, 300 and 600.
    plot->setSamples({sample(61, 0), sample(30, 100), sample(0, 50)});
    const auto& points = plot->points();
    ASSERT_EQ(points.size(), 3);
    const double upper = plot->scale().upper();
    const double lower = plot->scale().lower();
    EXPECT_DOUBLE_EQ(points[0].x(), -10.0); // out of the window, still drawn and counted
    EXPECT_DOUBLE_EQ(points[1].x(), 300.0);
    EXPECT_DOUBLE_EQ(points[2].x(), 600.0);
    // y grows downward from the upper bound. On a scale of 0..200, for example, the value 100
    // would stand at 200 of 400 px.
    EXPECT_DOUBLE_EQ(points[0].y(), (upper - 0) * 400 / (upper - lower));
    EXPECT_DOUBLE_EQ(points[1].y(), (upper - 100) * 400 / (upper - lower));
    EXPECT_EQ(view.horizontalGridCount(), plot->scale().tickCount());
}

TEST_F(PlotTest, MappingAloneChangesNothingOnScreen)
{
    // Adding a sample computes points but leaves the curve's path alone; only draw() hands them to
    // the scene item.
    plot->addSample(sample(2, 10));
    plot->addSample(sample(1, 20));
    EXPECT_TRUE(plot->curve()->item()->path().isEmpty());
    plot->draw();
    EXPECT_FALSE(plot->curve()->item()->path().isEmpty());
}

TEST_F(PlotTest, AStalledSeriesMovesOnWithTheClockAndItsLineLeavesTheGap)
{
    for (int i = 0; i < 20; ++i) { // read every 100 ms
        clock.advance(100);
        plot->addSample(sample(0, 10 + i));
    }
    for (int pass = 0; pass < 100; ++pass) { // 5 s without samples, a pass every 50 ms
        clock.advance(50);
        // Without a new sample, rescale() alone has to age the points: 100 passes of 50 ms move
        // the last one by 5 s, or 50 px, from 600 to 550.
        plot->rescale();
    }
    // The last value stands where it was read, 5 s ago.
    EXPECT_DOUBLE_EQ(plot->points().back().x(), 550.0);

    plot->addSample(sample(0, 20));
    plot->draw();
    EXPECT_DOUBLE_EQ(plot->points().back().x(), 600.0);
    // The reading after the pause opens a new run, while the one before it still belongs to the
    // old run.
    EXPECT_TRUE(plot->startsRun(plot->samples().size() - 1));
    EXPECT_FALSE(plot->startsRun(plot->samples().size() - 2));
    // No line from the last reading before the gap to the first after it.
    QGraphicsPathItem* item = plot->curve()->item();
    const QPainterPath path = item->path();
    ASSERT_GE(path.elementCount(), 3);
    for (int i = 1; i < path.elementCount(); ++i) {
        const double from = item->mapToScene(QPointF(path.elementAt(i - 1))).x();
        const double to = item->mapToScene(QPointF(path.elementAt(i))).x();
        // Path elements are in item coordinates, so they are mapped to the scene first. Half a
        // pixel of tolerance on either side of 550 and 600 still catches a line that bridges the
        // pause.
        EXPECT_FALSE(path.elementAt(i).isLineTo() && from <= 550.5 && to >= 599.5) << from << " to " << to;
    }
    // The new run has a single reading and takes the last path element, so the element before it
    // is the end of the old run.
    EXPECT_TRUE(path.elementAt(path.elementCount() - 2).isLineTo()); // the readings before the gap stay joined
}

TEST_F(PlotTest, PassesAtOneTimePlaceTheSamplesAlike)
{
    plot->setSamples({sample(2, 10)});
    const QList<QPointF> first = plot->points();
    // With the clock standing still, a second pass must give the same points; a shift added up
    // from pass to pass would show here.
    plot->rescale();
    EXPECT_EQ(plot->points(), first);
    EXPECT_DOUBLE_EQ(first.front().x(), 580.0);
}

// Where a series' readings stop for longer than a few of its usual
// intervals, and a second at least.
TEST(PlotGaps, FollowTheSeriesOwnPace)
{
    // Both limits must be passed for a gap. 900 ms at a pace of 100 ms is nine times the usual but
    // under a second, so it is joined; 5000 ms at a pace of about 2000 is joined too, while 7000
    // is not.
    const struct {
        const char* what;
        std::vector<int> intervals; // ms between readings
        std::vector<bool> gaps;     // after each interval
    } cases[] = {
        {"steady", {100, 100, 120, 90}, {false, false, false, false}},
        {"a stall", {100, 100, 100, 12000, 100}, {false, false, false, true, false}},
        {"short pauses are joined", {100, 100, 900, 100}, {false, false, false, false}},
        {"a slow series", {2000, 2100, 1900, 5000, 7000}, {false, false, false, false, true}},
        {"the first interval has nothing to go by", {12000, 100}, {false, false}},
        {"a slower pace counts once it is the usual",
         {100, 100, 1500, 1500, 1500, 1500, 1500},
         {false, false, true, true, false, false, false}},
    };
    for (const auto& c : cases) {
        PlotGaps gaps;
        QTime at(12, 0);
        // The first reading has no predecessor, so it cannot follow a gap.
        EXPECT_FALSE(gaps.follows(at)) << c.what;
        for (size_t i = 0; i < c.intervals.size(); ++i) {
            at = at.addMSecs(c.intervals[i]);
            // Each call also records the reading for the next one, so follows() must be called
            // once per reading and in time order.
            EXPECT_EQ(gaps.follows(at), c.gaps[i]) << c.what << ", interval " << i;
        }
    }
    PlotGaps midnight;
    // These two calls only set a pace of 100 ms. The next reading is again 100 ms later, but
    // across midnight, where plain subtraction would give almost a whole day backwards.
    midnight.follows(QTime(23, 59, 59, 800));
    midnight.follows(QTime(23, 59, 59, 900));
    EXPECT_FALSE(midnight.follows(QTime(0, 0, 0, 0)));
    EXPECT_TRUE(midnight.follows(QTime(0, 0, 5, 0)));
    EXPECT_FALSE(midnight.follows(QTime())) << "a reading without a time";
}

TEST_F(PlotTest, SamplesFromBeforeMidnightStayInPlace)
{
    // The clock has just passed midnight, so a reading of 23:59:59 is 2 s old and belongs at (60 -
    // 2) * 10 = 580.
    clock.set(QTime(0, 0, 1));
    auto before = std::make_shared<PlotDataModel>();
    before->time = QTime(23, 59, 59);
    before->value = 5;
    plot->setSamples({before, sample(0, 6)});
    ASSERT_EQ(plot->points().size(), 2);
    EXPECT_DOUBLE_EQ(plot->points()[0].x(), 580.0);
}

TEST_F(PlotTest, KeepsOnlyTheWindowAndTenSeconds)
{
    // The limit is 60 + 10 = 70 s: ages 75 and 70.5 are dropped, 69 and 1 stay.
    plot->setSamples({sample(75, 1), sample(70.5, 2), sample(69, 3), sample(1, 4)});
    ASSERT_EQ(plot->samples().size(), 2u);
    EXPECT_DOUBLE_EQ(plot->samples().front()->value, 3);

    plot->setSamples({sample(1, 500), sample(0.5, 4)});
    clock.advance(75000); // the peak ages out: the range follows the kept samples
    plot->addSample(sample(0, 4));
    EXPECT_EQ(plot->samples().size(), 1u);
    EXPECT_LT(plot->scale().upper(), 100);
}

TEST_F(PlotTest, RangeFollowsTheKeptSamplesAsTheyComeAndGo)
{
    // The nice range the scale gives a raw range.
    const auto expect = [&](int lo, int hi) {
        // Only bounds are compared. A PlotCalc whose bounds did not move keeps its earlier tick
        // count, so a fresh one may differ from the plot's there.
        vantrel::PlotCalc expected(0, 100, 1.5);
        expected.setRange(lo, hi, budget);
        EXPECT_EQ(plot->scale().lower(), expected.lower()) << lo << ".." << hi;
        EXPECT_EQ(plot->scale().upper(), expected.upper()) << lo << ".." << hi;
        EXPECT_EQ(legend->minimum(), expected.lower());
        EXPECT_EQ(legend->maximum(), expected.upper());
    };
    plot->addSample(sample(0, 480));
    plot->addSample(sample(0, -229.5));
    expect(-230, 480);
    for (int second = 0; second < 40; ++second) {
        clock.advance(1000);
        plot->addSample(sample(0, 20));
    }
    // 40 s and 31 s make the first two readings 71 s old, just past the 70 s that are kept, so 480
    // and the first -229.5 both leave.
    clock.advance(31000);
    plot->addSample(sample(0, -229.5)); // the peak has left, the trough comes again
    plot->addSample(sample(0, 29.2));
    expect(-230, 30);
    // After 80 s the second trough and the 29.2 are gone as well, and only the readings of 20
    // shape the range.
    for (int second = 0; second < 80; ++second) {
        clock.advance(1000);
        plot->addSample(sample(0, 20));
    }
    expect(0, 20);
}

TEST_F(PlotTest, PointsFollowTheLastPassAlone)
{
    // Several passes before one draw: the points are those of the last pass,
    // placed at the time of that pass.
    plot->addSample(sample(40, 10));
    plot->addSample(sample(20, 30));
    clock.advance(500);
    plot->rescale();
    const double upper = plot->scale().upper();
    const double lower = plot->scale().lower();
    ASSERT_EQ(plot->points().size(), 2);
    // The pass came 500 ms after the readings were made, so their ages are 40.5 s and 20.5 s and x
    // is 195 and 395.
    EXPECT_DOUBLE_EQ(plot->points()[0].x(), (60 - 40.5) * 10);
    EXPECT_DOUBLE_EQ(plot->points()[1].x(), (60 - 20.5) * 10);
    EXPECT_DOUBLE_EQ(plot->points()[1].y(), (upper - 30) * 400 / (upper - lower));
    plot->setTimeWindow(30); // takes effect at the next pass only
    // If draw() mapped again with the new window, 600 px over 30 s would put the second point at
    // (30 - 20.5) * 20 = 190 instead of 395.
    plot->draw();
    const QPainterPath path = plot->curve()->item()->path();
    ASSERT_EQ(path.elementCount(), 2);
    // The path stands where the item does.
    EXPECT_NEAR(plot->curve()->item()->mapToScene(QPointF(path.elementAt(1))).x(), (60 - 20.5) * 10, 1e-9);
}

TEST_F(PlotTest, LegendShorterThanOneSlotStillMapsFiniteNumbers)
{
    // One pixel less than a slot leaves a budget of zero ticks, for which the scale has no step.
    legend->resize(60, slotHeight() - 1);
    ASSERT_EQ(legend->maxTickCount(), 0);
    plot->setSamples({sample(3, 40), sample(1, -10)});
    for (const QPointF& point : plot->points()) {
        EXPECT_TRUE(std::isfinite(point.x()) && std::isfinite(point.y()));
    }
    // Without a step the bounds are the raw minimum and the maximum plus one, so they still differ
    // and the division for y stays finite.
    EXPECT_LT(plot->scale().lower(), plot->scale().upper());
    EXPECT_GE(plot->scale().tickCount(), 0);
    EXPECT_FALSE(legend->grab().isNull());
}

TEST_F(PlotTest, WindowOfZeroMapsFiniteNumbers)
{
    // Pixels per second would be 600 / 0. The test asks only for a finite x, not for a certain
    // place.
    plot->setTimeWindow(0);
    plot->setSamples({sample(3, 40)});
    EXPECT_TRUE(std::isfinite(plot->points().front().x()));
}

TEST_F(PlotTest, BetweenTracesAPassMovesTheCurveAndAddsTheNewSamples)
{
    plot->setSamples({sample(30, 10), sample(20, 40), sample(10, 5)});
    plot->draw();
    QGraphicsPathItem* item = plot->curve()->item();
    const int traced = item->path().elementCount();
    const QPointF first = item->path().elementAt(0);
    for (int pass = 1; pass <= 4; ++pass) {
        clock.advance(1000);
        // 20 and 35 stay below the 40 already there, so the scale does not move, and their
        // alternation keeps the points from merging into one straight run. Each pass thus adds
        // exactly one path element.
        plot->addSample(sample(0, pass % 2 == 0 ? 20 : 35));
        plot->draw();
        // The older points keep their place in the curve; the curve moves.
        EXPECT_EQ(item->path().elementCount(), traced + pass);
        EXPECT_EQ(QPointF(item->path().elementAt(0)), first);
        const QPointF newest = item->mapToScene(QPointF(item->path().elementAt(traced + pass - 1)));
        EXPECT_NEAR(newest.x(), plot->points().back().x(), 1e-9);
        EXPECT_NEAR(newest.y(), plot->points().back().y() - 1.0, 1e-9); // lifted by one pixel
    }
    // A time window later the curve is traced anew from the kept samples
    // (those that aged out in between left behind).
    clock.advance(61000);
    // The three first samples are now 95, 85 and 75 s old and dropped. The four from the loop, 64
    // to 61 s old, and this one make five.
    plot->addSample(sample(0, 30));
    plot->draw();
    const auto& points = plot->points();
    ASSERT_EQ(points.size(), 5);
    ASSERT_EQ(item->path().elementCount(), 5);
    EXPECT_NEAR(item->mapToScene(QPointF(item->path().elementAt(0))).x(), points[0].x(), 1e-9);
}

} // namespace
