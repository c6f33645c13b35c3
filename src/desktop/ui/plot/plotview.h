#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QList>

class QGraphicsLineItem;
class QGraphicsRectItem;

namespace torvane {

// The drawing area of a plot: a graphics view whose scene coordinates are its
// own pixels, with a frame and a dotted grid. The vertical grid follows the
// ticks of the time axis, the horizontal grid the intervals of a value scale.
class PlotView : public QGraphicsView {
    Q_OBJECT

public:
    PlotView(QGraphicsScene* scene, QWidget* parent = nullptr);
    ~PlotView() override;

    void setHorizontalGridCount(int intervals);
    void setVerticalGridCount(int ticks);
    // Takes effect at the next redraw of the horizontal grid.
    void setHorizontalGridVisible(bool visible);
    void setDarkMode(bool dark);
    // The colour a series of this colour is drawn in: itself, or in dark mode,
    // where a deep colour sinks into the dark background, the lighter shade of
    // its hue that stands out 3:1 from the plot and from the widget around it
    // (where the series' scale stands).
    QColor seriesColor(const QColor& color) const;

    int horizontalGridCount() const { return m_horizontalGridCount; }
    int verticalGridCount() const { return m_verticalGridCount; }
    const QList<QGraphicsLineItem*>& horizontalLines() const { return m_horizontalLines; }
    const QList<QGraphicsLineItem*>& verticalLines() const { return m_verticalLines; }
    QGraphicsRectItem* frame() const { return m_frame; }

    // Half the scroll area's, and tall enough for three label slots of a
    // value scale beside it: the smallest window still shows a curve's shape.
    QSize minimumSizeHint() const override;

signals:
    // The view has a new size, and its frame and grid follow it. What is
    // laid out to the view's size (bars, curves, tick counts) follows it
    // here: the view's size also changes while the widget around it keeps
    // its own, when a scale beside it widens or narrows.
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Marks the whole view for the next paint (a rebuilt frame or grid).
    void repaintWhole();
    void drawFrame();
    void drawVerticalGrid();
    void drawHorizontalGrid();
    void removeLines(QList<QGraphicsLineItem*>& lines);

    QGraphicsRectItem* m_frame = nullptr;
    QList<QGraphicsLineItem*> m_verticalLines;
    QList<QGraphicsLineItem*> m_horizontalLines;
    int m_verticalGridCount = 0;
    int m_horizontalGridCount = 0;
    bool m_horizontalGridVisible = true;
    bool m_darkMode = false;
};

} // namespace torvane
