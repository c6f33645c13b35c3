#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>

#include <memory>

class QGraphicsPathItem;
class QGraphicsScene;

namespace torvane {

// The line of one series in the plot scene. New points reach the screen only
// at the next draw; an empty point list clears the screen at once.
//
// A live curve mostly scrolls: its points keep their places relative to an
// origin that moves left as time passes, and newer points join at the right.
// Such a curve is given as a trace (points relative to the origin) and the
// origin's place in the view; the item keeps the pixels it drew and only
// adds the newest segments to them, so a scroll costs a copy of the picture,
// not a new stroke of every segment.
//
// A point list may hold penUp() between two points: the line is not drawn
// between them, and goes on from the second.
class PlotCurve {
public:
    explicit PlotCurve(QGraphicsScene* scene);
    ~PlotCurve();
    PlotCurve(const PlotCurve&) = delete;
    PlotCurve& operator=(const PlotCurve&) = delete;

    // Put between two points that the line must not join.
    static QPointF penUp();
    static bool isPenUp(const QPointF& point);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // Points in view pixels: the same as a trace with its origin at 0.
    void setPoints(const QList<QPointF>& points);
    // Replaces the points, given relative to an origin standing at x = `dx`
    // in the view. An empty list clears the screen at once.
    void setTrace(const QList<QPointF>& points, double dx);
    // Joins newer points (relative to the same origin) to the end.
    void appendTrace(const QList<QPointF>& points);
    // Moves the origin to x = `dx` in the view.
    void setOffset(double dx);
    void clear();
    void draw();

    QGraphicsPathItem* item() const { return m_pathItem; }
    // The path of the last points relative to the origin, as the next draw
    // shows it (the item stands at the origin).
    const QPainterPath& path();
    double offset() const { return m_offset; }

private:
    struct Reduction;
    void buildPath();

    QPointer<QGraphicsScene> m_scene;
    QColor m_color;
    // The settled part of the path, kept by the reduction, and the path
    // shown: that part and the run still open to the newest point.
    QPainterPath m_path;
    std::unique_ptr<Reduction> m_reduction;
    QPainterPath m_shown;
    bool m_shownStale = false;
    QGraphicsPathItem* m_pathItem;
    bool m_inScene = false;
    QList<QPointF> m_points;
    // Newer points for the end of the path, once it is built.
    QList<QPointF> m_appended;
    bool m_pathStale = false;
    // Whether the path grew at its end only since the item last took it.
    bool m_pathExtended = false;
    bool m_pathChanged = false;
    double m_offset = 0.0;
};

} // namespace torvane
