// The drawing parts of a plot: value legend, time axis, view grid and curve.
#include "plot/plotcurve.h"
#include "plot/plothaxis.h"
#include "plot/plotlegend.h"
#include "plot/plotview.h"
#include "tracelogger.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <gtest/gtest.h>

#include <atomic>

using namespace torvane;

namespace {

// A range cut into n steps yields n + 1 labels, both ends included. For 0..1 in 7 steps the labels
// are multiples of 1/7 with six significant digits, so the first step reads 0.142857, while whole
// values carry no decimals.
TEST(PlotLegend, LabelsSpreadTheRangeOverItsSteps)
{
    const struct {
        int min, max, steps;
        QStringList labels;
    } cases[] = {
        {0, 100, 4, {"0", "25", "50", "75", "100"}},
        {-1, 2, 3, {"-1", "0", "1", "2"}},
        {0, 1, 7, {"0", "0.142857", "0.285714", "0.428571", "0.571429", "0.714286", "0.857143", "1"}},
        {0, 50, 0, {"0", "50"}}, // fewer than one step is drawn as one
        {0, 50, -2, {"0", "50"}},
    };
    // One legend serves all the cases, so setRange must replace the earlier labels and not add to
    // them.
    PlotLegend legend(0, "Speed");
    for (const auto& c : cases) {
        legend.setRange(c.min, c.max, c.steps);
        EXPECT_EQ(legend.labels(), c.labels) << c.min << ".." << c.max << " in " << c.steps;
    }
}

TEST(PlotLegend, TickBudgetAndWidths)
{
    PlotLegend legend(1, "Engine speed [rpm]");
    const QFontMetrics metrics(legend.font());
    const int slot = metrics.height() + 10;
    // Three and a half slots hold three ticks: the budget rounds down, and one pixel less than a
    // slot holds none.
    legend.resize(100, 3 * slot + slot / 2);
    EXPECT_EQ(legend.maxTickCount(), 3);
    legend.resize(100, slot - 1);
    EXPECT_EQ(legend.maxTickCount(), 0);

    legend.setRange(0, 8000, 8);
    EXPECT_EQ(legend.labelWidth(), metrics.horizontalAdvance("8000") + metrics.horizontalAdvance("X"));
    EXPECT_EQ(legend.scaleWidth(), legend.labelWidth() + 12);
    EXPECT_EQ(legend.titleHeight(), metrics.height() + 8);
    EXPECT_EQ(legend.sizeHint(),
              QSize(legend.titleHeight() + legend.scaleWidth(), metrics.horizontalAdvance("Engine speed [rpm]")));
    EXPECT_EQ(PlotLegend(0, QString()).titleHeight(), 0);
}

class CountingLogger : public vantrel::ITraceLogger {
public:
    void log(const char*, int, int level, const std::string& text) override
    {
        if (level == vantrel::LOG_LEVEL_ERROR && text.find("Text too long, implement multiline") != std::string::npos) {
            ++tooLong;
        }
    }
    std::atomic<int> tooLong{0};
};

// Five paints at height 40 report once; the change to 50 lets one more report through, and the
// second paint there adds none, which makes 2 in total.
TEST(PlotLegend, ReportsATooLongTitleOncePerHeight)
{
    CountingLogger logger;
    vantrel::setTraceLogger(&logger);
    PlotLegend legend(0, "A rather long series title that cannot fit");
    legend.resize(80, 40);
    for (int i = 0; i < 5; ++i) {
        legend.grab();
    }
    EXPECT_EQ(logger.tooLong.load(), 1);
    legend.resize(80, 50);
    legend.grab();
    legend.grab();
    EXPECT_EQ(logger.tooLong.load(), 2);
    // The logger is a local registered by pointer, so it is taken out before it goes out of scope.
    vantrel::clearTraceLogger();
}

TEST(PlotHAxis, LabelBoxesStartEndAndCentreOnTheirTicks)
{
    PlotHAxis axis;
    EXPECT_EQ(axis.tickCount(), 2);
    // A width of 601 puts 600 pixels between the first and last column, so three ticks fall on 0,
    // 300 and 600.
    axis.resize(601, 40);
    axis.setLabels({"-60", "-30", "0"});
    ASSERT_EQ(axis.tickCount(), 3);
    const QFontMetrics metrics(axis.font());
    const QRect first = axis.labelBox(0);
    const QRect middle = axis.labelBox(1);
    const QRect last = axis.labelBox(2);
    EXPECT_EQ(first.left(), 1);
    EXPECT_EQ(last.left() + last.width(), axis.width() - 1);
    EXPECT_NEAR(middle.left() + middle.width() / 2.0, 300.0, 1.0);
    EXPECT_EQ(first.width(), metrics.horizontalAdvance("-60") + 1);
    EXPECT_EQ(axis.textWidth("-60"), metrics.horizontalAdvance("-60") + 1);
    EXPECT_EQ(first.top(), 7);

    axis.setTitle("Time [sec]");
    const int fh = metrics.height();
    EXPECT_EQ(axis.sizeHint(), QSize(metrics.horizontalAdvance("Time [sec]") + 10, fh + 12 + fh / 2 + 5));

    axis.setLabels({"0"}); // one label has no spacing: drawn at the two ends
    EXPECT_FALSE(axis.grab().isNull());
}

class PlotViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 300);
        // Qt holds back the resize event of a hidden widget until it is shown, so the view has to
        // be visible before a test looks at what follows its size.
        view.show();
    }
    QGraphicsScene scene;
    // Declared after the scene it points to, so that it is destroyed first.
    PlotView view{&scene};
};

TEST_F(PlotViewTest, SceneFollowsThePixelsOfTheView)
{
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, view.width(), view.height()));
    ASSERT_NE(view.frame(), nullptr);
    EXPECT_EQ(view.frame()->rect(), scene.sceneRect());
    EXPECT_EQ(view.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(view.renderHints(), QPainter::Antialiasing);
    EXPECT_EQ(view.frame()->pen().color(), QPen().color());
    view.setDarkMode(true);
    EXPECT_EQ(view.frame()->pen().color(), QColor(Qt::lightGray));
}

// A count of n stands for n vertical ticks but n horizontal bands. What falls on the frame is not
// drawn, which leaves n - 2 vertical and n - 1 horizontal lines, and none where that would be
// negative. For 7 that is 5 and 6, spaced by width / 6 and height / 7.
TEST_F(PlotViewTest, GridsDrawOnlyInteriorLines)
{
    const struct {
        int count;
        int vertical;
        int horizontal;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 2}, {7, 5, 6}};
    for (const auto& c : cases) {
        view.setVerticalGridCount(c.count);
        view.setHorizontalGridCount(c.count);
        EXPECT_EQ(view.verticalLines().size(), c.vertical) << c.count;
        EXPECT_EQ(view.horizontalLines().size(), c.horizontal) << c.count;
    }
    ASSERT_EQ(view.verticalLines().size(), 5);
    EXPECT_DOUBLE_EQ(view.verticalLines().front()->line().x1(), view.width() / 6.0);
    EXPECT_DOUBLE_EQ(view.horizontalLines().front()->line().y1(), view.height() / 7.0);
    EXPECT_EQ(view.horizontalLines().front()->pen().style(), Qt::DotLine);
    EXPECT_DOUBLE_EQ(view.horizontalLines().front()->pen().widthF(), 0.5);
}

TEST_F(PlotViewTest, EqualCountsKeepTheLinesAndAHiddenGridWaitsForTheRedraw)
{
    view.setHorizontalGridCount(4);
    const auto lines = view.horizontalLines();
    view.setHorizontalGridCount(4);
    // The lists hold pointers, so equality means the very same line items are still in use and
    // were not rebuilt.
    EXPECT_EQ(view.horizontalLines(), lines);

    view.setHorizontalGridVisible(false);
    EXPECT_EQ(view.horizontalLines().size(), 3);
    // The hidden grid keeps its 3 lines until something redraws it; the resize does so, and then
    // they go.
    view.resize(420, 300);
    EXPECT_TRUE(view.horizontalLines().isEmpty());
    view.setHorizontalGridVisible(true);
    // Five and not four, because an equal count keeps the lines as they are.
    view.setHorizontalGridCount(5);
    EXPECT_EQ(view.horizontalLines().size(), 4);
    EXPECT_EQ(scene.items().size(), 1 + 4); // the frame and the lines, nothing left behind
}

TEST(PlotCurve, PointsReachTheScreenAtDrawAndAnEmptyListClearsAtOnce)
{
    QGraphicsScene scene;
    {
        // The inner scope ends the curve while the scene still lives, so the scene can be checked
        // for leftovers.
        PlotCurve curve(&scene);
        curve.setColor(Qt::red);
        curve.setPoints({QPointF(0, 0), QPointF(10, 20), QPointF(20, 5)});
        EXPECT_TRUE(curve.item()->path().isEmpty());
        curve.draw();
        const QPainterPath path = curve.item()->path();
        ASSERT_EQ(path.elementCount(), 3);
        EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 1)); // a y of 0 is drawn at 1
        // Here y goes from 20 to 19 while a y of 0 went up to 1, so the shift is not the same for
        // every point.
        EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 19));
        EXPECT_EQ(curve.item()->pen().widthF(), 2.0);
        EXPECT_EQ(curve.item()->pen().capStyle(), Qt::SquareCap);
        EXPECT_EQ(curve.item()->pen().joinStyle(), Qt::BevelJoin);
        EXPECT_EQ(curve.item()->pen().color(), QColor(Qt::red));
        EXPECT_EQ(curve.item()->brush().style(), Qt::NoBrush);

        curve.setPoints({});
        EXPECT_TRUE(curve.item()->path().isEmpty());
        EXPECT_EQ(scene.items().size(), 1);
    }
    EXPECT_TRUE(scene.items().isEmpty()); // a destroyed curve takes its item along
}

} // namespace
