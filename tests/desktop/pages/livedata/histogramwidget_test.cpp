// The histogram widget on the offscreen platform with synthetic values.

#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

#include "pages/livedata/histogrambarsitem.h"
#include "pages/livedata/histogramwidget.h"
#include "paintwatcher.h"
#include "qstringprinter.h"
#include "ui/plot/plothaxis.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"
#include "waituntil.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class HistogramWidgetTest : public testing::Test {
protected:
    void make(int width, int height)
    {
        widget = std::make_unique<HistogramWidget>();
        widget->resize(width, height);
        widget->show();
        settle();
    }
    // The bars' outlines as the path holds them: one rectangle per bin.
    std::vector<QRectF> bars() const
    {
        std::vector<QRectF> out;
        for (const QPolygonF& polygon : widget->barsItem()->path().toSubpathPolygons())
            out.push_back(polygon.boundingRect());
        return out;
    }
    static QList<qreal> repeat(qreal value, int times) { return QList<qreal>(times, value); }

    std::unique_ptr<HistogramWidget> widget;
};

TEST(HistogramBins, EveryValueFallsIntoABin)
{
    struct Case {
        QList<qreal> values;
        int lower;
        double width;
        int bins;
        std::vector<int> counts;
    };
    const Case cases[] = {
        // Edges belong to the bin above them; the upper end to the last bin.
        {{0.0, 0.19, 0.2, 0.4, 1.99, 2.0}, 0, 0.2, 10, {2, 1, 1, 0, 0, 0, 0, 0, 0, 2}},
        {{-40, -35.5, 10, 214.9}, -40, 50, 6, {2, 1, 0, 0, 0, 1}},
        {{-1.5, -0.5, 0.5}, -2, 1, 3, {1, 1, 1}},
        // One bin takes everything; values outside the axis go to the ends.
        {{-5, 0, 3, 99}, 0, 1, 1, {4}},
        {{-5, 7}, 0, 1, 3, {1, 0, 1}},
        // No bins: nothing counted, nothing indexed.
        {{1, 2}, 0, 1, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistogramWidget::countBins(c.values, c.lower, c.width, c.bins), c.counts)
            << ::testing::PrintToString(c.counts);
    }
}

TEST_F(HistogramWidgetTest, EmptyStateIsTheRangeZeroToOneWithFlatBars)
{
    make(800, 400);
    EXPECT_EQ(widget->lower(), 0);
    EXPECT_EQ(widget->upper(), 2);
    const QStringList labels = widget->axis()->labels();
    ASSERT_EQ(labels.size(), widget->binCount() + 1);
    EXPECT_EQ(labels.front(), "0.0");
    EXPECT_EQ(labels.back(), "2.0");
    EXPECT_TRUE(widget->axis()->title().isEmpty());
    EXPECT_EQ(widget->legend()->title(), "Count");
    EXPECT_EQ(widget->legend()->maximum(), 100);
    EXPECT_EQ(widget->legend()->color(), QColor(0, 87, 177));
    for (const QRectF& bar : bars())
        EXPECT_EQ(bar.height(), 0.0);
    widget->setCountLabelsVisible(true);
    ASSERT_NE(widget->insideLabelsItem(), nullptr);
    EXPECT_TRUE(widget->insideLabelsItem()->path().isEmpty());
    EXPECT_TRUE(widget->aboveLabelsItem()->path().isEmpty());
}

TEST_F(HistogramWidgetTest, TheSensorRangeFramesUntilTheFirstValue)
{
    make(800, 400);
    widget->setSensor("Engine Coolant Temperature [°C]", -40, 215);
    EXPECT_EQ(widget->axis()->title(), "Engine Coolant Temperature [°C]");
    EXPECT_LE(widget->lower(), -40);
    EXPECT_GE(widget->upper(), 215);
    widget->setValues({90});
    EXPECT_EQ(widget->lower(), 0);
    EXPECT_GT(widget->upper(), 90);
    EXPECT_LT(widget->upper(), 215);
    // Negative values widen it downwards.
    widget->setValues({90, -12});
    EXPECT_LE(widget->lower(), -12);
    EXPECT_LT(widget->lower(), 0);
}

TEST_F(HistogramWidgetTest, ValuesBetweenZeroAndOneGetDecimalLabels)
{
    for (const int width : {800, 300}) {
        make(width, 300);
        widget->setValues({0.2, 0.5, 0.7, 0.5});
        EXPECT_EQ(widget->lower(), 0) << width;
        EXPECT_LT(widget->binWidth(), 1.0) << width;
        const QRegularExpression decimals(widget->binWidth() < 0.1 ? "^-?\\d+\\.\\d\\d$" : "^-?\\d+\\.\\d$");
        for (const QString& label : widget->axis()->labels())
            EXPECT_TRUE(decimals.match(label).hasMatch()) << label.toStdString() << " " << width;
        // Every value counted once.
        const auto counts =
            HistogramWidget::countBins({0.2, 0.5, 0.7, 0.5}, widget->lower(), widget->binWidth(), widget->binCount());
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 4);
    }
}

TEST_F(HistogramWidgetTest, APlotTooNarrowForALabelStillHasOneBin)
{
    make(40, 40);
    widget->setCountLabelsVisible(true);
    widget->setValues({1, 2, 3, 250, -7, 1e6});
    EXPECT_GE(widget->binCount(), 1);
    EXPECT_GT(widget->binWidth(), 0.0);
    EXPECT_EQ(static_cast<int>(bars().size()), widget->binCount());
    widget->resize(10, 10);
    settle();
    widget->setValues({1, 2});
    EXPECT_GE(widget->binCount(), 1);
}

TEST_F(HistogramWidgetTest, BarsStayInsideThePlotAndMatchTheCountAxis)
{
    make(900, 400);
    // Values spread over many bins, one bin far fuller than the rest.
    QList<qreal> values;
    for (int i = 0; i < 100; ++i)
        values << i;
    widget->setValues(values);
    EXPECT_EQ(widget->countTop(), 100);
    EXPECT_EQ(widget->legend()->maximum(), 100);
    values << repeat(50, 150);
    widget->setValues(values);
    EXPECT_GT(widget->countTop(), 150);
    // A narrowing resize after the last value merges bins: counts jump.
    widget->resize(250, 120);
    settle();
    const double height = widget->view()->height();
    const int top = widget->countTop();
    EXPECT_EQ(widget->legend()->maximum(), top);
    double tallest = 0.0;
    for (const QRectF& bar : bars()) {
        EXPECT_GE(bar.top(), 0.0);
        EXPECT_LE(bar.bottom(), height + 0.01);
        tallest = std::max(tallest, bar.height());
    }
    // The fullest bin's bar stands at count/top of the height: the axis
    // and the bars share one top.
    const auto counts = HistogramWidget::countBins(values, widget->lower(), widget->binWidth(), widget->binCount());
    const int largest = *std::max_element(counts.begin(), counts.end());
    EXPECT_LT(largest, top);
    EXPECT_NEAR(tallest, largest * height / top, 0.01);

    // Many doublings in one go, where the axis top is not the scale itself
    // (3200 at ten rows gives an axis ending at 3000).
    make(600, 10 * (QFontMetrics(QFont()).height() + 10) + 5);
    widget->setValues(repeat(0.5, 3100));
    EXPECT_EQ(widget->legend()->maximum(), widget->countTop());
    EXPECT_GT(widget->countTop(), 3100);
    for (const QRectF& bar : bars())
        EXPECT_GE(bar.top(), 0.0);
}

TEST_F(HistogramWidgetTest, BarsFollowThePlotWhenOnlyThePlotChangesSize)
{
    make(800, 400);
    widget->setValues(repeat(5, 10));
    const int before = widget->view()->width();
    // Counts in the thousands widen the count scale's labels: the scale
    // takes room from the plot while the widget keeps its size.
    widget->setValues(repeat(5, 5000));
    settle();
    ASSERT_LT(widget->view()->width(), before);
    const std::vector<QRectF> laidOut = bars();
    ASSERT_EQ(static_cast<int>(laidOut.size()), widget->binCount());
    // The last bar ends a pixel before the plot's right edge, not past it.
    EXPECT_DOUBLE_EQ(laidOut.back().right(), widget->view()->width() - 1.0);
    EXPECT_EQ(widget->view()->verticalLines().size(), widget->binCount() - 1);
}

TEST_F(HistogramWidgetTest, CountLabelsInsideAboveHiddenAndDark)
{
    make(800, 400);
    widget->setDarkMode(false);
    widget->setCountLabelsVisible(true);
    // One bin of 60 (a tall bar) and one of 1 (a bar lower than a text line).
    QList<qreal> values = repeat(10, 60);
    values << 40;
    widget->setValues(values);
    ASSERT_NE(widget->insideLabelsItem(), nullptr);
    ASSERT_NE(widget->aboveLabelsItem(), nullptr);
    EXPECT_FALSE(widget->insideLabelsItem()->path().isEmpty());
    EXPECT_FALSE(widget->aboveLabelsItem()->path().isEmpty());
    EXPECT_EQ(widget->insideLabelsItem()->brush().color(), QColor(Qt::white));
    EXPECT_EQ(widget->aboveLabelsItem()->brush().color(), QColor(Qt::black));
    EXPECT_EQ(widget->barsItem()->pen().color(), QColor(Qt::black));
    EXPECT_EQ(widget->barsItem()->brush().color(), QColor(0, 87, 177));
    // The label above the short bar stands 10 px over its top.
    const double height = widget->view()->height();
    const double shortTop = height - 1.0 / widget->countTop() * height;
    EXPECT_LT(widget->aboveLabelsItem()->path().boundingRect().bottom(), shortTop - 9);
    EXPECT_EQ(widget->palette().color(widget->backgroundRole()), QColor(Qt::white));

    widget->setCountLabelsVisible(false);
    EXPECT_EQ(widget->insideLabelsItem(), nullptr);
    EXPECT_EQ(widget->aboveLabelsItem(), nullptr);

    widget->setDarkMode(true);
    widget->setCountLabelsVisible(true);
    const QColor text = widget->palette().color(QPalette::Text);
    EXPECT_EQ(widget->insideLabelsItem()->brush().color(), text);
    EXPECT_EQ(widget->aboveLabelsItem()->brush().color(), text);
    EXPECT_EQ(widget->barsItem()->pen().color(), QColor(Qt::lightGray));
}

TEST_F(HistogramWidgetTest, ANewValueRepaintsTheBarItGrewAloneNotThePlot)
{
    make(800, 400);
    QList<qreal> values;
    for (int i = 0; i < 100; ++i)
        values << i % 50;
    widget->setValues(values);
    settle();
    const std::vector<QRectF> before = bars();
    PaintWatcher regions;
    widget->view()->viewport()->installEventFilter(&regions);

    values << 10;
    widget->setValues(values);
    ASSERT_TRUE(waitUntil([&] { return !regions.paints.empty(); }));
    settle();
    const std::vector<QRectF> after = bars();
    ASSERT_EQ(after.size(), before.size());
    QRectF grown;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i])
            grown = grown.united(after[i].united(before[i]));
    }
    ASSERT_FALSE(grown.isNull());
    // The bar and its outline, not the plot (800 px wide).
    const QRect painted = regions.painted.boundingRect();
    EXPECT_LE(painted.width(), grown.width() + 8) << painted.width();
    EXPECT_LT(painted.height(), widget->view()->height() / 2) << painted.height();
    EXPECT_TRUE(painted.contains(grown.toAlignedRect().adjusted(0, 0, 0, -1)));
}

TEST(HistogramBarsItem, PaintsTheSamePixelsAsThePathOfItsBarsAndFollowsTheirCount)
{
    const QPen pen(QColor(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QBrush brush(QColor(0, 87, 177));
    // Fractional edges, an empty bin (a flat bar) and a bar the full height.
    const QList<QRectF> bars = {QRectF(1, 120.4, 51.33, 79.6), QRectF(54.33, 200, 51.33, 0),
                                QRectF(107.67, 0, 51.33, 200), QRectF(161, 199.5, 51.33, 0.5)};
    const auto render = [](QGraphicsScene& scene) {
        QImage image(220, 206, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(image.rect()), QRectF(-3, -3, 220, 206));
        return image;
    };
    QPainterPath path;
    for (const QRectF& bar : bars)
        path.addRect(bar);
    QGraphicsScene reference;
    reference.addPath(path, pen, brush);

    QGraphicsScene scene;
    auto* item = new HistogramBarsItem();
    scene.addItem(item);
    // More bars first, then fewer: the ones left over go.
    item->setBars(bars + bars);
    item->setLook(pen, brush);
    item->setBars(bars);
    EXPECT_EQ(item->bars(), bars);
    EXPECT_EQ(item->path(), path);
    EXPECT_EQ(item->childItems().size(), bars.size());
    EXPECT_TRUE(render(scene) == render(reference));

    item->setBars({});
    EXPECT_TRUE(item->childItems().isEmpty());
    EXPECT_TRUE(item->path().isEmpty());
}

} // namespace
