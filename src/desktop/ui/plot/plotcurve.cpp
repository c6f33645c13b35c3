#include "ui/plot/plotcurve.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace torvane {

namespace {

// A path item whose bounds come from the path's control points widened by
// the pen, not from a stroked outline: stroking a curve of thousands of
// points on every change costs more than drawing it.
//
// It paints the path's segments as lines with the item's pen. Stroking the
// path as one outline (a join worked out at every point, then the outline
// filled) costs several times more than the raster engine's own line drawing,
// and the pen's square caps close the joins of the short segments.
class CurveItem : public QGraphicsPathItem {
public:
    QRectF boundingRect() const override
    {
        const double margin = pen().widthF() + 1.0;
        return path().controlPointRect().adjusted(-margin, -margin, margin, margin);
    }
    QPainterPath shape() const override { return path(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QPainterPath& line = path();
        m_segments.clear();
        for (int i = 1; i < line.elementCount(); ++i) {
            const QPainterPath::Element& element = line.elementAt(i);
            if (element.isLineTo()) {
                m_segments.emplace_back(QPointF(line.elementAt(i - 1)), QPointF(element));
            }
        }
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        painter->drawLines(m_segments.data(), static_cast<int>(m_segments.size()));
    }

private:
    // Kept between paints: the curve is painted many times a second.
    std::vector<QLineF> m_segments;
};

// Joins points into straight runs: a point is left out when the segment from
// the last point drawn to a later one passes within half a pixel of it, so
// the drawn line does not move. Points must come left to right; a point
// straight above the last one, or left of it, ends the run.
class Straightener {
public:
    static constexpr double kTolerance = 0.5;

    Straightener(QPainterPath& path, const QPointF& start)
        : m_path(path)
        , m_anchor(start)
    {
        m_path.moveTo(start);
    }

    void add(const QPointF& point)
    {
        if (m_pending) {
            const double dx = point.x() - m_anchor.x();
            const double slope = dx > 0.0 ? (point.y() - m_anchor.y()) / dx : 0.0;
            if (dx > 0.0 && slope >= m_low && slope <= m_high) {
                narrow(point);
                m_end = point;
                return;
            }
            // The point leaves the run: the run ends at the last one that fitted.
            m_path.lineTo(m_end);
            m_anchor = m_end;
        }
        m_low = -std::numeric_limits<double>::infinity();
        m_high = std::numeric_limits<double>::infinity();
        narrow(point);
        m_end = point;
        m_pending = true;
    }

    void finish()
    {
        if (m_pending) {
            m_path.lineTo(m_end);
            m_pending = false;
        }
    }

private:
    // Narrows the slopes a run may take to those passing near `point`.
    void narrow(const QPointF& point)
    {
        const double dx = point.x() - m_anchor.x();
        if (!(dx > 0.0)) {
            m_low = std::numeric_limits<double>::infinity(); // nothing joins past it
            m_high = -std::numeric_limits<double>::infinity();
            return;
        }
        const double dy = point.y() - m_anchor.y();
        m_low = std::max(m_low, (dy - kTolerance) / dx);
        m_high = std::min(m_high, (dy + kTolerance) / dx);
    }

    QPainterPath& m_path;
    QPointF m_anchor;
    QPointF m_end;
    bool m_pending = false;
    double m_low = 0.0;
    double m_high = 0.0;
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
    const auto lifted = [this](qsizetype i) {
        const QPointF& point = m_points.at(i);
        return QPointF(point.x(), point.y() == 0.0 ? 1.0 : point.y() - 1.0);
    };
    // Drawing costs per segment, and a full window holds two or three points
    // per pixel column. Points left of the one that enters the view add
    // nothing visible. Of the points in one pixel column only the highest
    // and the lowest are drawn, in their order: the line then covers the same
    // pixels. The first and the newest point always stay.
    qsizetype first = 0;
    while (first + 1 < m_points.size() && m_points.at(first + 1).x() <= 0.0) {
        ++first;
    }
    const qsizetype end = m_points.size() - 1;
    m_path.reserve(static_cast<int>(std::min<qsizetype>(end - first + 1, 4096)));
    Straightener line(m_path, lifted(first));
    // The column being gathered: the indices of its highest and lowest point.
    double column = 0.0;
    qsizetype top = -1;
    qsizetype bottom = -1;
    const auto flush = [&] {
        if (top < 0) {
            return;
        }
        line.add(lifted(std::min(top, bottom)));
        if (top != bottom) {
            line.add(lifted(std::max(top, bottom)));
        }
    };
    for (qsizetype i = first + 1; i < end; ++i) {
        const QPointF& point = m_points.at(i);
        const double pointColumn = std::floor(point.x());
        if (top >= 0 && pointColumn == column) {
            if (point.y() < m_points.at(top).y()) {
                top = i;
            } else if (point.y() > m_points.at(bottom).y()) {
                bottom = i;
            }
            continue;
        }
        flush();
        column = pointColumn;
        top = i;
        bottom = i;
    }
    flush();
    if (end > first) {
        line.add(lifted(end));
    }
    line.finish();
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
