#pragma once

#include <QAbstractGraphicsShapeItem>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QGraphicsRectItem;

namespace torvane {

// The histogram's bars: a filled, outlined rectangle a bin, left to right,
// each an item of its own under this one. A new set of bars moves only the
// bars that changed, so the plot repaints those alone (their old and their
// new rectangle), not the whole view: while values stream in, a redraw
// mostly grows one or two bars by a pixel or less.
//
// This item draws nothing itself; its pen and brush are the bars'.
class HistogramBarsItem : public QAbstractGraphicsShapeItem {
public:
    explicit HistogramBarsItem(QGraphicsItem* parent = nullptr);
    ~HistogramBarsItem() override;

    // The pen and brush of every bar.
    void setLook(const QPen& pen, const QBrush& brush);
    void setBars(const QList<QRectF>& bars);
    QList<QRectF> bars() const;

    // The bars as one path of rectangles, in their order.
    QPainterPath path() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<QGraphicsRectItem*> m_items;
};

} // namespace torvane
