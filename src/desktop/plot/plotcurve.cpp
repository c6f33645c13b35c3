#include "plotcurve.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPen>

#include <cmath>

namespace torvane {

namespace {

// A path item whose bounds come from the path's control points widened by
// the pen, not from a stroked outline: stroking a curve of thousands of
// points on every change costs more than drawing it.
class CurveItem : public QGraphicsPathItem {
public:
    QRectF boundingRect() const override
    {
        const double margin = pen().widthF() + 1.0;
        return path().controlPointRect().adjusted(-margin, -margin, margin, margin);
    }
    QPainterPath shape() const override { return path(); }
};

} // namespace

PlotCurve::PlotCurve(QGraphicsScene* scene)
    : m_scene(scene)
    , m_pathItem(new CurveItem())
{
    m_pathItem->setBrush(Qt::NoBrush);
    if (m_scene) {
        m_scene->addItem(m_pathItem);
        m_inScene = true;
    }
}

PlotCurve::~PlotCurve()
{
    m_points.clear();
    m_path = QPainterPath();
    // The scene would keep the emptied item until it goes; every cleared
    // series would leave one behind.
    if (m_scene) {
        m_scene->removeItem(m_pathItem);
        delete m_pathItem;
    } else if (!m_inScene) {
        delete m_pathItem;
    }
}

void PlotCurve::setColor(const QColor& color)
{
    m_color = color;
}

void PlotCurve::setPoints(const QList<QPointF>& points)
{
    if (points.isEmpty()) {
        clear();
        return;
    }
    // The path is built when it is drawn: points are set far more often.
    m_points = points;
    m_pathStale = true;
}

void PlotCurve::buildPath()
{
    m_pathStale = false;
    m_path = QPainterPath();
    if (m_points.isEmpty()) {
        return;
    }
    // Lifted by one pixel so the pen's upper half stays inside the view.
    const auto lifted = [](const QPointF& point) {
        return QPointF(point.x(), point.y() == 0.0 ? 1.0 : point.y() - 1.0);
    };
    // Stroking costs per segment, and a full window holds two or three
    // points per pixel: a point within a pixel of the last one drawn, or
    // left of the one that enters the view, adds nothing visible.
    qsizetype first = 0;
    while (first + 1 < m_points.size() && m_points.at(first + 1).x() <= 0.0) {
        ++first;
    }
    m_path.reserve(static_cast<int>(m_points.size() - first));
    QPointF last = lifted(m_points.at(first));
    m_path.moveTo(last);
    const qsizetype end = m_points.size() - 1;
    for (qsizetype i = first + 1; i <= end; ++i) {
        const QPointF point = lifted(m_points.at(i));
        if (i == end || std::abs(point.x() - last.x()) >= 1.0 || std::abs(point.y() - last.y()) >= 1.0) {
            m_path.lineTo(point);
            last = point;
        }
    }
    m_points.clear();
}

const QPainterPath& PlotCurve::path()
{
    if (m_pathStale) {
        buildPath();
    }
    return m_path;
}

void PlotCurve::clear()
{
    m_points.clear();
    m_pathStale = false;
    m_path = QPainterPath();
    draw();
}

void PlotCurve::draw()
{
    if (!m_scene && m_inScene) {
        return; // the scene went, and the item with it
    }
    QPen pen(QBrush(m_color, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_pathItem->setPen(pen);
    m_pathItem->setPath(path());
}

} // namespace torvane
