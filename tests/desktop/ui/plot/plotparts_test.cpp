// The drawing parts of a plot: value legend, time axis, view grid and curve.
#include "common/tracelogger.h"
#include "paintwatcher.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plothaxis.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"

#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace torvane;

namespace {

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
    vantrel::clearTraceLogger();
}

TEST(PlotHAxis, LabelBoxesStartEndAndCentreOnTheirTicks)
{
    PlotHAxis axis;
    EXPECT_EQ(axis.tickCount(), 2);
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

// A narrow axis leaves labels out instead of running them together ("-60-58"):
// the newest end always shows, and the labels drawn keep a gap.
TEST(PlotHAxis, LabelsNeverRunTogether)
{
    PlotHAxis axis;
    QStringList labels;
    for (int second = -60; second <= 0; second += 2)
        labels << QString::number(second);
    axis.setLabels(labels);
    for (const int width : {900, 400, 200, 90}) {
        axis.resize(width, 40);
        const QList<int> shown = axis.shownLabels();
        ASSERT_FALSE(shown.isEmpty()) << width;
        EXPECT_EQ(shown.last(), labels.size() - 1) << width;
        for (int k = 1; k < shown.size(); ++k)
            EXPECT_LT(axis.labelBox(shown[k - 1]).right() + 4, axis.labelBox(shown[k]).left()) << width;
    }
    axis.resize(2000, 40);
    EXPECT_EQ(axis.shownLabels().size(), labels.size());
}

class PlotViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
    }
    QGraphicsScene scene;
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
    EXPECT_EQ(view.horizontalLines(), lines);

    view.setHorizontalGridVisible(false);
    EXPECT_EQ(view.horizontalLines().size(), 3);
    view.resize(420, 300);
    EXPECT_TRUE(view.horizontalLines().isEmpty());
    view.setHorizontalGridVisible(true);
    view.setHorizontalGridCount(5);
    EXPECT_EQ(view.horizontalLines().size(), 4);
    EXPECT_EQ(scene.items().size(), 1 + 4); // the frame and the lines, nothing left behind
}

TEST(PlotViewWindow, ViewsChangedInOneTurnArePaintedInOnePaintOfTheWindow)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    std::vector<std::unique_ptr<QGraphicsScene>> scenes;
    std::vector<PlotView*> views;
    std::vector<QGraphicsRectItem*> marks;
    for (int i = 0; i < 4; ++i) {
        scenes.push_back(std::make_unique<QGraphicsScene>());
        views.push_back(new PlotView(scenes.back().get(), &window));
        layout->addWidget(views.back());
        marks.push_back(scenes.back()->addRect(10, 10, 20, 20, QPen(Qt::red)));
    }
    window.resize(800, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    test::PaintWatcher counter;
    window.installEventFilter(&counter);
    for (PlotView* view : views)
        view->viewport()->installEventFilter(&counter);
    // As the grid's tick moves every plot's curve.
    for (QGraphicsRectItem* mark : marks)
        mark->setPos(mark->pos() + QPointF(3, 0));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();

    EXPECT_EQ(counter.windowPaints, 1);
    for (PlotView* view : views)
        EXPECT_EQ(counter.paints[view->viewport()], 1);
}

TEST(PlotCurve, PointsReachTheScreenAtDrawAndAnEmptyListClearsAtOnce)
{
    QGraphicsScene scene;
    {
        PlotCurve curve(&scene);
        curve.setColor(Qt::red);
        curve.setPoints({QPointF(0, 0), QPointF(10, 20), QPointF(20, 5)});
        EXPECT_TRUE(curve.item()->path().isEmpty());
        curve.draw();
        const QPainterPath path = curve.item()->path();
        ASSERT_EQ(path.elementCount(), 3);
        EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 1)); // a y of 0 is drawn at 1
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

// The path a curve draws for `points`.
QPainterPath drawnPath(const QList<QPointF>& points)
{
    QGraphicsScene scene;
    PlotCurve curve(&scene);
    curve.setColor(Qt::red);
    curve.setPoints(points);
    curve.draw();
    return curve.item()->path();
}

TEST(PlotCurve, DenseColumnsKeepTheirHighestAndLowestPoints)
{
    // 20 points a pixel over 100 pixels, a tooth every 7 points, one spike
    // up and one down.
    QList<QPointF> points;
    for (int i = 0; i < 2000; ++i) {
        double y = 100.0 + (i % 7) * 3.0;
        if (i == 777) {
            y = 10.0;
        } else if (i == 1555) {
            y = 190.0;
        }
        points.append(QPointF(i * 0.05, y));
    }
    const QPainterPath path = drawnPath(points);
    EXPECT_LE(path.elementCount(), 2 * 100 + 2);
    double top = 1e9;
    double bottom = -1e9;
    int topAt = -1;
    int bottomAt = -1;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF point = path.elementAt(i);
        if (point.y() < top) {
            top = point.y();
            topAt = i;
        }
        if (point.y() > bottom) {
            bottom = point.y();
            bottomAt = i;
        }
    }
    EXPECT_EQ(top, 10.0 - 1.0); // drawn one pixel higher, as every point
    EXPECT_EQ(bottom, 190.0 - 1.0);
    EXPECT_LT(topAt, bottomAt); // in their order
    EXPECT_EQ(QPointF(path.elementAt(path.elementCount() - 1)), QPointF(1999 * 0.05, 100.0 + (1999 % 7) * 3.0 - 1.0));
    // Every column between the spikes is still crossed from the teeth's top
    // to their bottom (within the half pixel a straight run may leave out).
    std::vector<double> high(100, 1e9);
    std::vector<double> low(100, -1e9);
    for (int i = 1; i < path.elementCount(); ++i) {
        const QLineF segment(QPointF(path.elementAt(i - 1)), QPointF(path.elementAt(i)));
        for (int step = 0; step <= 100; ++step) {
            const QPointF point = segment.pointAt(step / 100.0);
            const int column = static_cast<int>(std::floor(point.x()));
            if (column >= 0 && column < 100) {
                high[column] = std::min(high[column], point.y());
                low[column] = std::max(low[column], point.y());
            }
        }
    }
    for (int column = 10; column < 70; ++column) {
        EXPECT_LE(high[column], 99.5) << column;
        EXPECT_GE(low[column], 116.5) << column;
    }
}

TEST(PlotCurve, StraightRunsBecomeOneSegmentAndBendsStay)
{
    QList<QPointF> points;
    for (int i = 0; i <= 300; ++i) { // up 300 px in a straight line, then level
        points.append(QPointF(i * 1.5, 400.0 - i));
    }
    for (int i = 1; i <= 200; ++i) {
        points.append(QPointF(450.0 + i * 1.5, 100.0 + (i % 2) * 0.2)); // jitter well within a pixel
    }
    const QPainterPath path = drawnPath(points);
    ASSERT_EQ(path.elementCount(), 3);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 399));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(450, 99)); // the bend
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(750, 99));

    // A step of a pixel within a level run is kept.
    QList<QPointF> step;
    for (int i = 0; i < 100; ++i) {
        step.append(QPointF(i * 2.0, i < 50 ? 50.0 : 51.0));
    }
    const QPainterPath stepped = drawnPath(step);
    EXPECT_EQ(stepped.elementCount(), 4);
    EXPECT_EQ(QPointF(stepped.elementAt(1)), QPointF(98, 49));
    EXPECT_EQ(stepped.elementAt(2).y, 50.0); // up within the next points
    EXPECT_LE(stepped.elementAt(2).x, 102.0);
}

TEST(PlotCurve, PaintsItsLineWithItsPen)
{
    QGraphicsScene scene(0, 0, 100, 60);
    PlotCurve curve(&scene);
    curve.setColor(Qt::red);
    curve.setPoints({QPointF(0, 30), QPointF(50, 10), QPointF(100, 30)});
    curve.draw();
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter);
    }
    // Rows of a column where the line left ink (red over white).
    const auto inkRows = [&](int x) {
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            const QColor colour(image.pixel(x, y));
            if (colour.green() < 128) {
                EXPECT_GT(colour.red(), 200) << x << "," << y;
                rows.append(y);
            }
        }
        return rows;
    };
    // On both slopes the line is 2 px wide around y 19 (lifted by one).
    for (int x : {25, 75}) {
        const QList<int> rows = inkRows(x);
        ASSERT_FALSE(rows.isEmpty()) << x;
        EXPECT_GE(rows.front(), 16) << x;
        EXPECT_LE(rows.back(), 21) << x;
        EXPECT_LE(rows.size(), 4) << x; // unfilled
    }
    EXPECT_TRUE(inkRows(5).size() >= 1 && inkRows(95).size() >= 1);
}

// The scene of one curve, painted as the view paints it.
QImage paintedScene(QGraphicsScene& scene)
{
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, 300, 120), QRectF(0, 0, 300, 120));
    return image;
}

// A zigzag no column or straight run shortens: every point is drawn.
QList<QPointF> zigzag(int from, int to, double dx)
{
    QList<QPointF> points;
    for (int i = from; i < to; ++i) {
        points.append(QPointF(i * 7.0 + dx, i % 2 == 0 ? 20.0 : 90.0 - i));
    }
    return points;
}

TEST(PlotCurve, AScrolledTraceShowsWhatItsPointsInTheViewShow)
{
    QGraphicsScene expectedScene(0, 0, 300, 120);
    QGraphicsScene scene(0, 0, 300, 120);
    PlotCurve expected(&expectedScene);
    PlotCurve curve(&scene);
    expected.setColor(Qt::red);
    curve.setColor(Qt::red);

    // Traced, moved left as time passes and grown at its end, painted after
    // each step: it keeps what it drew and adds the new.
    curve.setTrace(zigzag(0, 30, -100.0), 60.0);
    curve.draw();
    (void)paintedScene(scene);
    curve.setOffset(40.0);
    curve.draw();
    (void)paintedScene(scene);
    curve.appendTrace(zigzag(30, 40, -100.0));
    curve.setOffset(20.0);
    curve.draw();
    EXPECT_EQ(curve.item()->pos(), QPointF(20.0, 0.0));

    expected.setPoints(zigzag(0, 40, -80.0));
    expected.draw();
    EXPECT_EQ(paintedScene(scene), paintedScene(expectedScene));

    curve.setTrace({}, 0.0); // an empty trace clears at once
    EXPECT_TRUE(curve.item()->path().isEmpty());
    EXPECT_EQ(paintedScene(scene).pixel(150, 50), QColor(Qt::white).rgba());
}

} // namespace

namespace {

// The curve's segments stroked straight onto the page, where its item stands.
// The page reaches well beyond the 300 x 120 compared: a line the raster
// engine cuts at the page's edge ends there in a cap of its own.
QImage strokedLines(const PlotCurve& curve)
{
    constexpr int kBeyond = 50;
    QImage page(300 + 2 * kBeyond, 120 + 2 * kBeyond, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(curve.item()->pen());
    painter.translate(curve.item()->pos() + QPointF(kBeyond, kBeyond));
    const QPainterPath path = curve.item()->path();
    QList<QLineF> lines;
    for (int i = 1; i < path.elementCount(); ++i) {
        lines.append(QLineF(QPointF(path.elementAt(i - 1)), QPointF(path.elementAt(i))));
    }
    painter.drawLines(lines);
    painter.end();
    return page.copy(kBeyond, kBeyond, 300, 120);
}

// The largest difference of a colour channel between two pictures.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

TEST(PlotCurve, ItsPictureShowsEveryLineItKeeps)
{
    // Steep teeth over the whole height, across many strips of the picture,
    // drawn at once, then scrolled and grown at the end: the view shows what
    // stroking the lines shows, within antialiasing (the picture is drawn on
    // transparent pixels, then blended).
    QList<QPointF> points;
    for (int i = 0; i < 120; ++i) {
        points.append(QPointF(i * 5.0 - 200.0, 5.0 + (i * 37) % 110));
    }
    QGraphicsScene scene(0, 0, 300, 120);
    PlotCurve curve(&scene);
    curve.setColor(Qt::blue);
    curve.setTrace(points.mid(0, 80), 150.0);
    curve.draw();
    EXPECT_LE(largestDifference(paintedScene(scene), strokedLines(curve)), 8);
    for (int step = 0; step < 8; ++step) {
        curve.appendTrace(points.mid(80 + step * 5, 5));
        curve.setOffset(150.0 - (step + 1) * 23.0); // whole pixels: the picture is copied to whole pixels
        curve.draw();
        ASSERT_LE(largestDifference(paintedScene(scene), strokedLines(curve)), 8) << step;
    }
}
