#include "plotcurve.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPen>

namespace torvane {

PlotCurve::PlotCurve(QGraphicsScene* scene)
    : m_scene(scene)
    , m_pathItem(new QGraphicsPathItem())
{
    m_pathItem->setBrush(Qt::NoBrush);
    if (m_scene) {
        m_scene->addItem(m_pathItem);
        m_inScene = true;
    }
}

PlotCurve::~PlotCurve()
{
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
    // Lifted by one pixel so the pen's upper half stays inside the view.
    const auto lifted = [](const QPointF& point) {
        return QPointF(point.x(), point.y() == 0.0 ? 1.0 : point.y() - 1.0);
    };
    QPainterPath path(lifted(points.front()));
    for (qsizetype i = 1; i < points.size(); ++i) {
        path.lineTo(lifted(points.at(i)));
    }
    m_path = path;
}

void PlotCurve::clear()
{
    m_path = QPainterPath();
    draw();
}

void PlotCurve::draw()
{
    if (!m_scene && m_inScene) {
        return;  // the scene went, and the item with it
    }
    QPen pen(QBrush(m_color, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_pathItem->setPen(pen);
    m_pathItem->setPath(m_path);
}

} // namespace torvane
