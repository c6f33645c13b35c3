// The plot widget: layout of the legends, series by uid, time axis, drawing.
#include "plottestclock.h"
#include "services/text/textlookup.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plothaxis.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"
#include "ui/plot/plotwidget.h"

#include <QApplication>
#include <QGraphicsPathItem>
#include <QGridLayout>
#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

#include <cmath>

using namespace torvane;

namespace {

// The English texts, as the program loads them at start.
struct EnglishTexts {
    // The fixtures below declare an object of this type ahead of the widget, so the texts are
    // loaded by the time the widget is built; the axis title "Time [sec]" is checked against them.
    EnglishTexts() { torvane::loadLanguage(0); }
};

// Builds the description of one series. The uid is the key by which the tests later find the
// series; the default colour is the one that the pen check in SamplesReachTheScreenAtRefresh
// expects.
std::shared_ptr<PlotItemViewModel> item(int uid, QString label, QColor color = QColor(0, 87, 177), int minimum = 0,
                                        int maximum = 100)
{
    auto made = std::make_shared<PlotItemViewModel>();
    made->uid = uid;
    made->label = std::move(label);
    made->minimum = minimum;
    made->maximum = maximum;
    made->color = color;
    return made;
}

class PlotWidgetTest : public ::testing::Test {
protected:
    // Shows the widget and lets the pending events run, so that the layout has real sizes before a
    // test measures or draws.
    PlotWidgetTest()
    {
        widget.resize(900, 400);
        widget.show();
        QApplication::processEvents();
    }

    // Makes a sample that is ageSeconds old by the test clock: an age of 1.5 becomes 1500 ms
    // before now. QTime wraps at midnight, and from the noon start ages up to twelve hours stay on
    // the same day. No test here moves the clock, so age 0 is exactly the moment of the next
    // refresh.
    std::shared_ptr<PlotDataModel> sample(double ageSeconds, double value) const
    {
        auto made = std::make_shared<PlotDataModel>();
        made->time = clock.now().addMSecs(-static_cast<int>(std::lround(ageSeconds * 1000)));
        made->value = value;
        return made;
    }

    // The layout column of a widget in row 0.
    int columnOf(QWidget* child) const
    {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        const int index = widget.gridLayout()->indexOf(child);
        // indexOf gives -1 for a widget that the layout doesn't hold, and getItemPosition would
        // then leave the zeros above, which look like column 0. Passing on -1 keeps the two cases
        // apart.
        if (index < 0) {
            return -1;
        }
        widget.gridLayout()->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return column;
    }

    // The order of these members matters. They are built from top to bottom and destroyed from
    // bottom to top, so the widget finds texts and clock ready and is gone before the clock's
    // source is taken back.
    EnglishTexts texts;
    PlotTestClock clock;
    PlotWidget widget;
};

TEST_F(PlotWidgetTest, LegendsAlternateAroundTheView)
{
    // The uids 10 to 40 are all even, so the alternating sides can't come from the uid; they
    // follow the number of series present before each call: 0, 1, 2, 3 give sides 0, 1, 0, 1.
    for (int uid = 1; uid <= 4; ++uid) {
        widget.addSeries(item(uid * 10, QString("Series %1").arg(uid)));
    }
    const auto legendOf = [this](int uid) { return widget.series(uid)->legend(); };
    EXPECT_EQ(legendOf(10)->side(), 0);
    EXPECT_EQ(legendOf(20)->side(), 1);
    EXPECT_EQ(legendOf(30)->side(), 0);
    EXPECT_EQ(legendOf(40)->side(), 1);
    // A later legend stands further out. The third series takes column 0 and moves the first to
    // column 1, next to the view, while the fourth goes to the right of the second.
    EXPECT_EQ(columnOf(legendOf(30)), 0);
    EXPECT_EQ(columnOf(legendOf(10)), 1);
    EXPECT_EQ(columnOf(widget.view()), 2);
    EXPECT_EQ(columnOf(legendOf(20)), 3);
    EXPECT_EQ(columnOf(legendOf(40)), 4);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The axis must share the view's column, or its labels would not line up with the vertical
    // grid.
    widget.gridLayout()->getItemPosition(widget.gridLayout()->indexOf(widget.axis()), &row, &column, &rowSpan,
                                         &columnSpan);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(widget.gridLayout()->contentsMargins(), QMargins(16, 16, 16, 16));
    EXPECT_EQ(widget.axis()->title(), "Time [sec]");
    EXPECT_TRUE(widget.autoFillBackground());
}

TEST_F(PlotWidgetTest, SeriesAddedAgainReplacesTheOld)
{
    widget.addSeries(item(1, "First"));
    widget.addSeries(item(2, "Second"));
    // A QPointer turns null once its object is destroyed. No events run between addSeries and the
    // check, so the old legend has to be deleted within the call itself; a deferred delete would
    // fail here.
    QPointer<PlotLegend> old = widget.series(1)->legend();
    widget.addSeries(item(1, "First again"));
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(widget.seriesCount(), 2);
    EXPECT_EQ(widget.series(1)->legend()->title(), "First again");
    EXPECT_EQ(widget.series(1)->legend()->side(), 0); // two series before the call
    // One legend on each side and the view between them: the replaced legend leaves no empty
    // column.
    EXPECT_EQ(widget.gridLayout()->columnCount(), 3);
}

TEST_F(PlotWidgetTest, GridFollowsTheSeriesCount)
{
    widget.addSeries(item(1, "One"));
    widget.addSeries(item(2, "Two"));
    widget.addSeries(item(3, "Three"));
    // The width differs from the fixture's 900 so that Qt sends a resize event; a resize to the
    // same size would do nothing. The step back to 900 further down works the same way.
    widget.resize(910, 400);
    QApplication::processEvents();
    EXPECT_TRUE(widget.view()->horizontalLines().isEmpty());

    // Clearing also restarts the count that picks the side, so the next series is on side 0 again,
    // and a single series has its horizontal lines back.
    widget.clear();
    EXPECT_EQ(widget.seriesCount(), 0);
    widget.addSeries(item(4, "Four"));
    EXPECT_EQ(widget.series(4)->legend()->side(), 0);
    widget.resize(900, 400);
    QApplication::processEvents();
    EXPECT_FALSE(widget.view()->horizontalLines().isEmpty());
}

TEST_F(PlotWidgetTest, SamplesReachTheScreenAtRefresh)
{
    widget.setTimeWindow(60);
    widget.addSeries(item(1, "Speed"));
    widget.addSample(99, sample(0, 10)); // no such series
    EXPECT_EQ(widget.seriesCount(), 1);
    widget.addSample(1, sample(1, 10));
    widget.addSample(1, sample(0, 12));
    PlotCurve* curve = widget.series(1)->curve();
    // addSample stores the value without touching the path; the curve is built in refresh. The two
    // samples, one second apart, are enough for a line.
    EXPECT_TRUE(curve->item()->path().isEmpty());
    widget.refresh();
    EXPECT_FALSE(curve->item()->path().isEmpty());
    EXPECT_EQ(curve->item()->pen().color(), QColor(0, 87, 177));
}

TEST_F(PlotWidgetTest, CurvesFollowTheViewWhenALegendTakesRoomFromIt)
{
    widget.setTimeWindow(60);
    widget.addSeries(item(1, "Speed"));
    for (int age = 30; age >= 0; --age)
        widget.addSample(1, sample(age, 50));
    widget.refresh();
    const int before = widget.view()->width();
    // A second series brings a legend on the other side: the view narrows,
    // the widget keeps its size, and no sample comes before the next draw.
    widget.addSeries(item(2, "Engine speed", QColor(200, 0, 0), 0, 16383));
    QApplication::processEvents();
    // Without a narrower view the check below would pass even if the curve kept its old scale, so
    // the test stops here.
    ASSERT_LT(widget.view()->width(), before);
    widget.refresh();
    // The newest sample, read now, stands at the right edge of the view as
    // it is.
    double right = 0.0;
    for (const QPointF& point : widget.series(1)->points())
        right = std::max(right, point.x());
    EXPECT_NEAR(right, widget.view()->width(), 0.01);
}

// Before the first sample a series shows its own range, in as many
// intervals as its legend's height holds: no label stands on another.
TEST_F(PlotWidgetTest, ValueLabelsKeepApartBeforeTheFirstSample)
{
    widget.setTimeWindow(60);
    // The low height leaves little room for labels, which makes an overlap likely if the steps
    // ignore the height.
    widget.resize(900, 240);
    QApplication::processEvents();
    widget.addSeries(item(1, "Engine speed", QColor(0, 87, 177), 0, 16383));
    widget.addSeries(item(2, "Speed", QColor(200, 0, 0), 0, 255));
    QApplication::processEvents();
    for (const int uid : {1, 2}) {
        PlotLegend* legend = widget.series(uid)->legend();
        // With no steps the loop below would check nothing. A legend has one more label than
        // steps, so i + 1 stays in range.
        ASSERT_GE(legend->steps(), 1) << uid;
        EXPECT_GE(legend->maximum(), uid == 1 ? 16383 : 255); // the series' own range
        for (int i = 0; i < legend->steps(); ++i) {
            EXPECT_FALSE(legend->labelBox(i).intersects(legend->labelBox(i + 1)))
                << uid << ": " << legend->labels().at(i).toStdString() << " and "
                << legend->labels().at(i + 1).toStdString();
        }
    }
}

TEST_F(PlotWidgetTest, ClearAndAddCyclesLeaveNothingBehind)
{
    widget.addSeries(item(1, "One"));
    widget.addSeries(item(2, "Two"));
    widget.addSample(1, sample(0, 5));
    widget.refresh();
    // The counts after one full round are the measure: 300 more rounds must end with the same
    // number of scene items and columns, so an item left over in each round would show as 300
    // extra.
    const auto items = widget.scene()->items().size();
    const int columns = widget.gridLayout()->columnCount();
    for (int cycle = 0; cycle < 300; ++cycle) {
        widget.clear();
        widget.addSeries(item(1, "One"));
        widget.addSeries(item(2, "Two"));
        widget.addSample(1, sample(0, 5));
        widget.refresh();
    }
    EXPECT_EQ(widget.scene()->items().size(), items);
    EXPECT_EQ(widget.gridLayout()->columnCount(), columns);
    widget.clear();
    // A Qt grid layout does not drop columns when items are merely taken out of it, so a count of
    // 1 shows that clear goes further than removing the legends.
    EXPECT_EQ(widget.gridLayout()->columnCount(), 1);
    EXPECT_EQ(columnOf(widget.view()), 0);
}

class TimeAxisTest : public ::testing::Test {
protected:
    // Resizes the widget so that its view is `viewWidth` wide.
    void viewWidth(int width)
    {
        // The 32 pixels are the left and right layout margins of 16 each. No series is added in
        // these tests, so no legend takes width from the view.
        widget.resize(width + 32, 300);
        widget.show();
        QApplication::processEvents();
        ASSERT_EQ(widget.view()->width(), width);
    }
    // The room one interval needs: the widest label, such as "-60", plus 8 pixels. It is measured
    // with the axis's own font, so the tests don't depend on the fonts of the machine.
    int slot(int window) const { return widget.axis()->textWidth(QString::number(-window)) + 8; }

    EnglishTexts texts;
    PlotWidget widget;
};

TEST_F(TimeAxisTest, PicksTheFinestSpacingThatFits)
{
    widget.setTimeWindow(60);
    const struct {
        int fit;
        int intervals;
    } cases[] = {{60, 60}, {59, 30}, {30, 30}, {29, 12}, {12, 12}, {11, 6}, {3, 6}};
    // The widths sit on both sides of each switch. At 60 slots the labels are 1 second apart, at
    // 59 they are 2 apart (30 intervals), at 29 they are 5 apart (12) and at 11 they are 10 apart
    // (6). Six intervals remain even when just 3 slots fit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        viewWidth(c.fit * slot(60));
        const QStringList labels = widget.axis()->labels();
        ASSERT_EQ(labels.size(), c.intervals + 1);
        EXPECT_EQ(labels.front(), "-60");
        EXPECT_EQ(labels.back(), "0");
        EXPECT_EQ(labels.at(1), QString::number(-60 + 60 / c.intervals));
        EXPECT_EQ(widget.view()->verticalGridCount(), c.intervals + 1);
    }
}

TEST_F(TimeAxisTest, SmallAndUnevenWindows)
{
    viewWidth(20 * slot(25));
    EXPECT_EQ(widget.axis()->labels(), QStringList({"-1", "0"})); // the first window
    // At 20 slots, 25 one-second intervals don't fit, so the step is 2: 25 / 2 gives 12 intervals.
    // They count from -25 to -3, and the last one takes the odd second, from -3 to 0.
    widget.setTimeWindow(25);
    const QStringList expected = {"-25", "-23", "-21", "-19", "-17", "-15", "-13", "-11", "-9", "-7", "-5", "-3", "0"};
    EXPECT_EQ(widget.axis()->labels(), expected);
    widget.setTimeWindow(9); // one interval fits: W/5 is 1, and two labels stay
    viewWidth(4 * slot(9) - 1);
    EXPECT_EQ(widget.axis()->labels(), QStringList({"-9", "0"}));
}

// Colour of the series; light and dark.
bool isSeriesColour(QRgb pixel)
{
    // Demands strong red with little green and blue. White, grey and the pale edge pixels of a
    // smoothed line fail on green or blue: red mixed half with white has about 127 in both.
    return qAbs(qRed(pixel) - 200) < 40 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

TEST_F(PlotWidgetTest, DrawsTheCurveRisingToTheRightOnItsBackground)
{
    widget.setDarkMode(false);
    widget.setTimeWindow(60);
    widget.addSeries(item(1, "Rising", QColor(200, 0, 0)));
    for (int age = 50; age >= 0; --age) {
        widget.addSample(1, sample(age, 100 - age));
    }
    widget.refresh();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    // Pixel (2, 2) lies inside the 16 pixel margin, where no child widget covers the background.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));

    const QRect area = widget.view()->geometry();
    int leftX = -1, leftY = -1, rightX = -1, rightY = -1;
    // Scans column by column from the left, so the first hit is the top curve pixel of the
    // leftmost column and the last hit the bottom one of the rightmost. The values rise from 50 to
    // 100 over that span.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (isSeriesColour(image.pixel(x, y))) {
                if (leftX < 0) {
                    leftX = x;
                    leftY = y;
                }
                rightX = x;
                rightY = y;
            }
        }
    }
    ASSERT_GE(leftX, 0) << "no curve drawn";
    EXPECT_LT(rightY, leftY);                    // newer and higher values stand higher
    EXPECT_GT(rightX - leftX, area.width() / 2); // 50 of 60 seconds
    // The newest sample has age 0, so the curve must reach the last twentieth of the view.
    EXPECT_GT(rightX, area.right() - area.width() / 20);

    widget.setDarkMode(true);
    EXPECT_NE(QColor(widget.grab().toImage().pixel(2, 2)), QColor(Qt::white));
}

} // namespace
