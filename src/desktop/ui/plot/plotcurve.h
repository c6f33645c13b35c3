#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>

class QGraphicsPathItem;
class QGraphicsScene;

namespace torvane {

// The line of one series in the plot scene. New points reach the screen only
// at the next draw; an empty point list clears the screen at once.
class PlotCurve {
public:
    explicit PlotCurve(QGraphicsScene* scene);
    ~PlotCurve();
    PlotCurve(const PlotCurve&) = delete;
    PlotCurve& operator=(const PlotCurve&) = delete;

    void setColor(const QColor& color);
    void setPoints(const QList<QPointF>& points);
    void clear();
    void draw();

    QGraphicsPathItem* item() const { return m_pathItem; }
    // The path of the last points, as the next draw shows it.
    const QPainterPath& path();

private:
    void buildPath();

    QPointer<QGraphicsScene> m_scene;
    QColor m_color;
    QPainterPath m_path;
    QGraphicsPathItem* m_pathItem;
    bool m_inScene = false;
    QList<QPointF> m_points;
    bool m_pathStale = false;
};

} // namespace torvane
