#include "ui/plot/plotcurve.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <climits>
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
//
// The lines are drawn once into a picture of their own that covers the view
// and half a view more to the right; a paint copies that picture to the
// whole pixel nearest to where the item stands. A path that grew at its end
// adds only its new segments to the picture. The picture is drawn again when
// the path is replaced, the pen or the pixel ratio changes, or the view has
// scrolled past its end (every half a time window for a live curve).
class CurveItem : public QGraphicsPathItem {
public:
    // Beyond the pen's reach on every side of the picture.
    static constexpr int kMargin = 4;
    static constexpr int kStepBack = 16;

    QRectF boundingRect() const override { return m_bounds; }
    QPainterPath shape() const override { return path(); }

    // Takes the path, whose first `settled` elements stay as they are while
    // points are added (the rest may still move); `extended` when the old
    // path's settled elements are the start of the new.
    void setCurvePath(const QPainterPath& line, int settled, bool extended)
    {
        if (!extended) {
            m_cache = QImage();
        }
        m_settled = settled;
        const double margin = pen().widthF() + 1.0;
        const QRectF bounds = line.controlPointRect().adjusted(-margin, -margin, margin, margin);
        if (bounds != m_bounds) {
            prepareGeometryChange();
            m_bounds = bounds;
        }
        setPath(line);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QPainterPath& line = path();
        if (line.elementCount() < 2) {
            return;
        }
        const QTransform& transform = painter->worldTransform();
        const QRectF shown = scene() ? mapRectFromScene(scene()->sceneRect()) : QRectF();
        // A turned or scaled painter (a printout, an export at another
        // size) gets the lines themselves.
        if (transform.type() > QTransform::TxTranslate || shown.isEmpty() || !painter->device()) {
            painter->setPen(pen());
            painter->setBrush(Qt::NoBrush);
            drawSegments(*painter, line, 1, line.elementCount());
            return;
        }
        const double ratio = painter->device()->devicePixelRatioF();
        const QRect covered(QPoint(static_cast<int>(std::floor(shown.left())) - kMargin,
                                   static_cast<int>(std::floor(shown.top())) - kMargin),
                            QPoint(static_cast<int>(std::ceil(shown.right())) + kMargin,
                                   static_cast<int>(std::ceil(shown.bottom())) + kMargin));
        if (m_cache.isNull() || m_cacheRatio != ratio || m_cachePen != pen() ||
            m_cacheHints != painter->renderHints() || !m_cacheArea.contains(covered)) {
            drawCache(covered, ratio, painter->renderHints());
        } else if (m_cachedElements < m_settled) {
            QPainter onto(&m_cache);
            prepare(onto);
            drawSegments(onto, line, m_cachedElements, m_settled);
            markInk(m_cachedElements, m_settled);
            m_cachedElements = m_settled;
        }
        // To the nearest device pixel: a copy between pixels would blur it.
        // The segments still moving are drawn on it, as far off.
        const QPointF at = transform.map(QPointF(m_cacheArea.topLeft()));
        const QPointF snapped(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio);
        painter->save();
        painter->setWorldTransform(QTransform());
        copyInk(*painter, snapped, shown, ratio);
        painter->setWorldTransform(
            QTransform::fromTranslate(snapped.x() - m_cacheArea.left(), snapped.y() - m_cacheArea.top()));
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        drawSegments(*painter, line, std::max(m_settled, 1), line.elementCount());
        painter->restore();
    }

private:
    // The picture covers `covered`, half its width more to the right, where
    // a scrolling curve's newer points come from, and a few pixels to the
    // left: a live curve steps back right by a fraction of a pixel now and
    // then.
    void drawCache(const QRect& covered, double ratio, QPainter::RenderHints hints)
    {
        m_cacheArea = covered.adjusted(-kStepBack, 0, covered.width() / 2, 0);
        m_cacheRatio = ratio;
        m_cachePen = pen();
        m_cacheHints = hints;
        m_cache = QImage(QSize(static_cast<int>(std::ceil(m_cacheArea.width() * ratio)),
                               static_cast<int>(std::ceil(m_cacheArea.height() * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter onto(&m_cache);
        prepare(onto);
        drawSegments(onto, path(), 1, m_settled);
        m_ink.assign(static_cast<size_t>(m_cache.width() / kStrip + 1), Band());
        markInk(1, m_settled);
        m_cachedElements = std::max(m_settled, 1);
    }

    // The rows of the picture a strip of columns has ink in (none while
    // top > bottom), in the picture's pixels.
    struct Band {
        int top = INT_MAX;
        int bottom = INT_MIN;
    };
    static constexpr int kStrip = 64;

    // Notes where the segments ending at elements `from` to `to` (excluded)
    // left ink: their boxes widened by the pen, its caps and antialiasing.
    void markInk(int from, int to)
    {
        const QPainterPath& line = path();
        const double reach = m_cachePen.widthF() + 2.0;
        const int strips = static_cast<int>(m_ink.size());
        for (int i = std::max(from, 1); i < std::min(to, line.elementCount()); ++i) {
            if (!line.elementAt(i).isLineTo()) {
                continue;
            }
            const QPointF a = QPointF(line.elementAt(i - 1)) - QPointF(m_cacheArea.topLeft());
            const QPointF b = QPointF(line.elementAt(i)) - QPointF(m_cacheArea.topLeft());
            const double left = (std::min(a.x(), b.x()) - reach) * m_cacheRatio;
            const double right = (std::max(a.x(), b.x()) + reach) * m_cacheRatio;
            const int top = static_cast<int>(std::floor((std::min(a.y(), b.y()) - reach) * m_cacheRatio));
            const int bottom = static_cast<int>(std::ceil((std::max(a.y(), b.y()) + reach) * m_cacheRatio));
            const int first = std::clamp(static_cast<int>(std::floor(left)) / kStrip, 0, strips - 1);
            const int last = std::clamp(static_cast<int>(std::ceil(right)) / kStrip, 0, strips - 1);
            if (right < 0.0 || first > last) {
                continue;
            }
            for (int strip = first; strip <= last; ++strip) {
                Band& band = m_ink[static_cast<size_t>(strip)];
                band.top = std::min(band.top, top);
                band.bottom = std::max(band.bottom, bottom);
            }
        }
    }

    // Copies the strips of the picture that hold ink and lie in the view
    // (`shown`, in the item's coordinates). A curve spans the view's width
    // but each stretch of it only a band of its height: the rest of the
    // picture is transparent pixels, blended for nothing on every paint.
    // Neighbouring strips go in one copy while that adds little blank.
    void copyInk(QPainter& painter, const QPointF& at, const QRectF& shown, double ratio)
    {
        const QRect picture = m_cache.rect();
        const double left = (shown.left() - m_cacheArea.left()) * ratio;
        const double right = (shown.right() - m_cacheArea.left()) * ratio;
        QRect pending;
        qint64 pendingInk = 0;
        const auto copy = [&] {
            const QRect source = pending.intersected(picture);
            if (!source.isEmpty()) {
                painter.drawImage(at + QPointF(source.topLeft()) / ratio, m_cache, source);
            }
            pending = QRect();
            pendingInk = 0;
        };
        for (size_t strip = 0; strip < m_ink.size(); ++strip) {
            const Band& band = m_ink[strip];
            const int x = static_cast<int>(strip) * kStrip;
            if (band.top > band.bottom || x + kStrip < left - kStrip || x > right + kStrip) {
                continue;
            }
            const QRect rect(QPoint(x, band.top), QPoint(x + kStrip - 1, band.bottom));
            const qint64 ink = static_cast<qint64>(rect.width()) * rect.height();
            if (!pending.isNull()) {
                const QRect joined = pending.united(rect);
                if (pending.right() + 1 == rect.left() &&
                    static_cast<qint64>(joined.width()) * joined.height() <= (pendingInk + ink) * 5 / 4) {
                    pending = joined;
                    pendingInk += ink;
                    continue;
                }
                copy();
            }
            pending = rect;
            pendingInk = ink;
        }
        if (!pending.isNull()) {
            copy();
        }
    }

    void prepare(QPainter& onto) const
    {
        onto.setRenderHints(m_cacheHints);
        onto.translate(-m_cacheArea.left(), -m_cacheArea.top());
        onto.setPen(m_cachePen);
        onto.setBrush(Qt::NoBrush);
    }

    // The segments that end at elements `from` to `to` (excluded).
    void drawSegments(QPainter& painter, const QPainterPath& line, int from, int to)
    {
        m_segments.clear();
        for (int i = std::max(from, 1); i < std::min(to, line.elementCount()); ++i) {
            const QPainterPath::Element& element = line.elementAt(i);
            if (element.isLineTo()) {
                m_segments.emplace_back(QPointF(line.elementAt(i - 1)), QPointF(element));
            }
        }
        painter.drawLines(m_segments.data(), static_cast<int>(m_segments.size()));
    }

    QRectF m_bounds;
    // Kept between paints: the curve is painted many times a second.
    std::vector<QLineF> m_segments;
    QImage m_cache;
    QRect m_cacheArea;
    double m_cacheRatio = 1.0;
    QPen m_cachePen;
    QPainter::RenderHints m_cacheHints;
    int m_cachedElements = 0;
    std::vector<Band> m_ink;
    int m_settled = 0;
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

    // The run not yet ended: it goes on to end() while later points fit it.
    bool pending() const { return m_pending; }
    QPointF end() const { return m_end; }

    // Ends the run (the line stops at its last point) and starts a new one
    // at `start`, not joined to it.
    void restart(const QPointF& start)
    {
        if (m_pending) {
            m_path.lineTo(m_end);
            m_pending = false;
        }
        m_path.moveTo(start);
        m_anchor = start;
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

// Lifted by one pixel so the pen's upper half stays inside the view.
QPointF lifted(const QPointF& point)
{
    return QPointF(point.x(), point.y() == 0.0 ? 1.0 : point.y() - 1.0);
}

} // namespace

// Drawing costs per segment, and a full window holds two or three points per
// pixel column. Of the points in one pixel column only the highest and the
// lowest are drawn, in their order: the line then covers the same pixels.
// The newest point of each batch is always drawn. The state is kept between
// batches, so newer points join the path as they would a path made of all.
// A lifted pen ends the run: the next point starts a new one.
struct PlotCurve::Reduction {
    Reduction(QPainterPath& path, const QPointF& start)
        : line(path, lifted(start))
    {
    }

    // Every point of the batch from `from` on; columns are those of the
    // view, where the origin stands at `offset`.
    void add(const QList<QPointF>& points, qsizetype from, double offset)
    {
        const qsizetype newest = points.size() - 1;
        for (qsizetype i = from; i <= newest; ++i) {
            const QPointF& point = points.at(i);
            if (PlotCurve::isPenUp(point)) {
                flush();
                penLifted = true;
            } else if (penLifted) {
                penLifted = false;
                line.restart(lifted(point));
            } else if (i == newest) {
                flush();
                line.add(lifted(point));
            } else {
                gather(point, offset);
            }
        }
    }

    void gather(const QPointF& point, double offset)
    {
        const qsizetype at = count++;
        const double pointColumn = std::floor(point.x() + offset);
        if (gathering && pointColumn == column) {
            if (point.y() < top.y()) {
                top = point;
                topAt = at;
            } else if (point.y() > bottom.y()) {
                bottom = point;
                bottomAt = at;
            }
            return;
        }
        flush();
        gathering = true;
        column = pointColumn;
        top = point;
        bottom = point;
        topAt = at;
        bottomAt = at;
    }

    void flush()
    {
        if (!gathering) {
            return;
        }
        gathering = false;
        const bool topFirst = topAt <= bottomAt;
        line.add(lifted(topFirst ? top : bottom));
        if (topAt != bottomAt) {
            line.add(lifted(topFirst ? bottom : top));
        }
    }

    Straightener line;
    bool penLifted = false;
    bool gathering = false;
    double column = 0.0;
    QPointF top;
    QPointF bottom;
    qsizetype topAt = 0;
    qsizetype bottomAt = 0;
    qsizetype count = 0;
};

PlotCurve::PlotCurve(QGraphicsScene* scene)
    : m_scene(scene)
    , m_pathItem(new CurveItem())
{
    // The item stands at the origin of the points: a scroll moves it.
    m_pathItem->setBrush(Qt::NoBrush);
    if (m_scene) {
        m_scene->addItem(m_pathItem);
        m_inScene = true;
    }
}

PlotCurve::~PlotCurve()
{
    m_points.clear();
    m_reduction.reset();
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

QPointF PlotCurve::penUp()
{
    return QPointF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
}

bool PlotCurve::isPenUp(const QPointF& point)
{
    return std::isnan(point.x());
}

void PlotCurve::setColor(const QColor& color)
{
    m_color = color;
}

void PlotCurve::setPoints(const QList<QPointF>& points)
{
    setTrace(points, 0.0);
}

void PlotCurve::setTrace(const QList<QPointF>& points, double dx)
{
    m_offset = dx;
    if (points.isEmpty()) {
        clear();
        return;
    }
    // The path is built when it is drawn: points are set far more often.
    m_points = points;
    m_appended.clear();
    m_pathStale = true;
    m_pathChanged = true;
    m_pathExtended = false;
}

void PlotCurve::appendTrace(const QList<QPointF>& points)
{
    if (points.isEmpty()) {
        return;
    }
    if (!m_pathStale && !m_reduction) {
        setTrace(points, m_offset);
        return;
    }
    if (m_pathStale) {
        // Not built yet: the newer points join the reduction.
        m_points.append(points);
    } else {
        m_appended.append(points);
        if (!m_pathChanged) {
            m_pathExtended = true;
        }
        m_pathChanged = true;
    }
}

void PlotCurve::setOffset(double dx)
{
    m_offset = dx;
}

void PlotCurve::buildPath()
{
    m_pathStale = false;
    m_reduction.reset();
    m_path = QPainterPath();
    if (m_points.isEmpty()) {
        return;
    }
    // Points left of the one that enters the view add nothing visible; the
    // view's edge is where the origin stands now, and a live curve may step
    // back right by a few pixels before it moves on left. The first and the
    // newest point always stay.
    constexpr double kStepBack = 32.0;
    qsizetype first = 0;
    while (first < m_points.size() && isPenUp(m_points.at(first))) {
        ++first;
    }
    if (first == m_points.size()) {
        m_points.clear();
        return;
    }
    // A lifted pen among the points left out is no longer needed: the path
    // starts at the first point kept.
    for (qsizetype next = first + 1; next < m_points.size(); ++next) {
        const QPointF& point = m_points.at(next);
        if (isPenUp(point)) {
            continue;
        }
        if (point.x() + m_offset > -kStepBack) {
            break;
        }
        first = next;
    }
    m_path.reserve(static_cast<int>(std::min<qsizetype>(m_points.size() - first, 4096)));
    m_reduction = std::make_unique<Reduction>(m_path, m_points.at(first));
    m_reduction->add(m_points, first + 1, m_offset);
    m_points.clear();
}

const QPainterPath& PlotCurve::path()
{
    if (m_pathStale) {
        buildPath();
        m_shownStale = true;
    }
    if (!m_appended.isEmpty()) {
        if (m_reduction) {
            m_reduction->add(m_appended, 0, m_offset);
        }
        m_appended.clear();
        m_shownStale = true;
    }
    if (m_shownStale) {
        m_shownStale = false;
        // The settled path, then the run still open to the newest point.
        m_shown = m_path;
        if (m_reduction && m_reduction->line.pending()) {
            m_shown.lineTo(m_reduction->line.end());
        }
    }
    return m_shown;
}

void PlotCurve::clear()
{
    m_points.clear();
    m_appended.clear();
    m_pathStale = false;
    m_reduction.reset();
    m_path = QPainterPath();
    m_shown = QPainterPath();
    m_shownStale = false;
    m_pathChanged = true;
    m_pathExtended = false;
    draw();
}

void PlotCurve::draw()
{
    if (!m_scene && m_inScene) {
        return; // the scene went, and the item with it
    }
    QPen pen(QBrush(m_color, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    auto* item = static_cast<CurveItem*>(m_pathItem);
    if (pen != item->pen()) {
        item->setPen(pen);
    }
    if (m_pathChanged) {
        const bool extended = m_pathExtended;
        m_pathChanged = false;
        m_pathExtended = false;
        const QPainterPath& shown = path();
        item->setCurvePath(shown, m_path.elementCount(), extended);
    }
    if (item->pos().x() != m_offset) {
        item->setPos(m_offset, 0.0);
    }
}

} // namespace torvane
