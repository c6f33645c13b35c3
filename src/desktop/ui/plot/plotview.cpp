#include "ui/plot/plotview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "ui/style/statuscolors.h"

namespace torvane {

namespace {

// What a line of a series must reach against what lies behind it.
constexpr double kSeriesContrast = 3.0;
// The label slots of a value scale the view is never shorter than.
constexpr int kLabelSlots = 3;

QPen gridPen()
{
    QPen pen(QBrush(Qt::gray, Qt::SolidPattern), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setStyle(Qt::DotLine);
    return pen;
}

// The view is painted many times a second under moving curves, and a dotted
// line is drawn dot by dot: each grid line keeps its pixels in a cache. Its
// bounds are the line's box widened by the pen, not the outline of the
// stroked line that a line item works out on every paint.
class GridLine : public QGraphicsLineItem {
public:
    GridLine(const QLineF& line, const QPen& pen)
        : QGraphicsLineItem(line)
    {
        setPen(pen);
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        const double margin = pen.widthF() / 2.0 + 1.0;
        m_bounds = QRectF(line.p1(), line.p2()).normalized().adjusted(-margin, -margin, margin, margin);
    }

    QRectF boundingRect() const override { return m_bounds; }
    QPainterPath shape() const override
    {
        QPainterPath box;
        box.addRect(m_bounds);
        return box;
    }

private:
    QRectF m_bounds;
};

QGraphicsLineItem* gridLine(QGraphicsScene* scene, const QLineF& line, const QPen& pen)
{
    auto* item = new GridLine(line, pen);
    scene->addItem(item);
    return item;
}

} // namespace

PlotView::PlotView(QGraphicsScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing);
    // One rectangle around what changed: the curves' pictures are then
    // copied by the raster engine's plain blend under a rectangular clip. A
    // region of several rectangles sends every copy through the span
    // fillers, which hand the rows out to the GUI thread pool: several thread
    // wake-ups per curve and paint.
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // A scene nobody listens to paints the window at once when it hands its
    // changes to its view, a paint and a copy to the display of its own: the
    // four plots of the grid, redrawn on one tick, would each cost one. With
    // a receiver on `changed`, the scene hands its changes over through that
    // signal and the view marks them for the window's next paint, which then
    // takes every plot changed in the tick along.
    if (scene) {
        connect(scene, &QGraphicsScene::changed, this, [] {});
    }
}

// The frame and grid items belong to the scene.
PlotView::~PlotView() = default;

void PlotView::setHorizontalGridCount(int intervals)
{
    if (intervals == m_horizontalGridCount) {
        return;
    }
    m_horizontalGridCount = intervals;
    drawHorizontalGrid();
}

void PlotView::setVerticalGridCount(int ticks)
{
    if (ticks == m_verticalGridCount) {
        return;
    }
    m_verticalGridCount = ticks;
    drawVerticalGrid();
}

void PlotView::setHorizontalGridVisible(bool visible)
{
    m_horizontalGridVisible = visible;
}

void PlotView::setDarkMode(bool dark)
{
    m_darkMode = dark;
    drawFrame();
}

QColor PlotView::seriesColor(const QColor& color) const
{
    if (!m_darkMode) {
        return color;
    }
    const QColor plot = viewport()->palette().color(viewport()->backgroundRole());
    const QWidget* around = parentWidget();
    const QColor outside = around ? around->palette().color(around->backgroundRole()) : plot;
    // On a dark background the lighter of the two is the harder to stand out from.
    const QColor lighter = contrastRatio(outside, Qt::black) > contrastRatio(plot, Qt::black) ? outside : plot;
    return lighterToContrast(color, lighter, kSeriesContrast);
}

QSize PlotView::minimumSizeHint() const
{
    const QSize base = QAbstractScrollArea::minimumSizeHint();
    // A slot as a value scale (PlotLegend) counts it: a line and 10 pixels.
    const int scale = kLabelSlots * (fontMetrics().height() + 10);
    return QSize(static_cast<int>(std::lround(base.width() * 0.5)),
                 std::max(static_cast<int>(std::lround(base.height() * 0.5)), scale));
}

void PlotView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    drawFrame();
    drawVerticalGrid();
    drawHorizontalGrid();
    emit resized();
}

void PlotView::repaintWhole()
{
    // The frame and grid are rebuilt only when the view's size or the grid's
    // counts change: the whole view is painted anew then. The changes the
    // scene reports for the removed and added lines are not enough: measured
    // against a view that has not yet taken its new size (one grown while
    // hidden, then shown), they leave part of the old grid on screen.
    viewport()->update();
}

void PlotView::drawFrame()
{
    repaintWhole();
    QGraphicsScene* graphics = scene();
    if (!graphics) {
        return;
    }
    graphics->setSceneRect(0, 0, width(), height());
    if (m_frame) {
        graphics->removeItem(m_frame);
        delete m_frame;
        m_frame = nullptr;
    }
    const QPen pen = m_darkMode ? QPen(QColor(Qt::lightGray)) : QPen();
    m_frame = graphics->addRect(graphics->sceneRect(), pen, Qt::NoBrush);
}

void PlotView::removeLines(QList<QGraphicsLineItem*>& lines)
{
    for (QGraphicsLineItem* line : lines) {
        if (line->scene()) {
            line->scene()->removeItem(line);
        }
        delete line;
    }
    lines.clear();
}

void PlotView::drawVerticalGrid()
{
    repaintWhole();
    removeLines(m_verticalLines);
    QGraphicsScene* graphics = scene();
    const int n = m_verticalGridCount;
    if (!graphics || n < 3) {
        return;
    }
    const QRectF rect = graphics->sceneRect();
    const double spacing = rect.width() / (n - 1);
    const QPen pen = gridPen();
    for (int i = 1; i <= n - 2; ++i) {
        m_verticalLines.append(gridLine(graphics, QLineF(i * spacing, 0, i * spacing, rect.height()), pen));
    }
}

void PlotView::drawHorizontalGrid()
{
    repaintWhole();
    removeLines(m_horizontalLines);
    QGraphicsScene* graphics = scene();
    const int n = m_horizontalGridCount;
    if (!graphics || !m_horizontalGridVisible || n < 2) {
        return;
    }
    const QRectF rect = graphics->sceneRect();
    const double spacing = rect.height() / n;
    const QPen pen = gridPen();
    for (int i = 1; i <= n - 1; ++i) {
        m_horizontalLines.append(gridLine(graphics, QLineF(0, i * spacing, rect.width(), i * spacing), pen));
    }
}

} // namespace torvane
