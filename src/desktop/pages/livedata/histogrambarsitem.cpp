#include "pages/livedata/histogrambarsitem.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

#include <utility>

namespace torvane {

HistogramBarsItem::HistogramBarsItem(QGraphicsItem* parent)
    : QAbstractGraphicsShapeItem(parent)
{
    setFlag(QGraphicsItem::ItemHasNoContents);
}

// The bars are child items: they go with this one.
HistogramBarsItem::~HistogramBarsItem() = default;

void HistogramBarsItem::setLook(const QPen& pen, const QBrush& brush)
{
    // The bars take this item's look when they are made: a look set again
    // would repaint every bar for nothing.
    if (pen == this->pen() && brush == this->brush())
        return;
    setPen(pen);
    setBrush(brush);
    for (QGraphicsRectItem* item : std::as_const(m_items)) {
        item->setPen(pen);
        item->setBrush(brush);
    }
}

void HistogramBarsItem::setBars(const QList<QRectF>& bars)
{
    while (m_items.size() > bars.size())
        delete m_items.takeLast();
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (i == m_items.size()) {
            auto* item = new QGraphicsRectItem(bars.at(i), this);
            item->setPen(pen());
            item->setBrush(brush());
            m_items.append(item);
        } else if (m_items.at(i)->rect() != bars.at(i)) {
            m_items.at(i)->setRect(bars.at(i));
        }
    }
}

QList<QRectF> HistogramBarsItem::bars() const
{
    QList<QRectF> bars;
    bars.reserve(m_items.size());
    for (const QGraphicsRectItem* item : m_items)
        bars.append(item->rect());
    return bars;
}

QPainterPath HistogramBarsItem::path() const
{
    QPainterPath path;
    for (const QGraphicsRectItem* item : m_items)
        path.addRect(item->rect());
    return path;
}

// The bars draw; this item has no area of its own.
QRectF HistogramBarsItem::boundingRect() const
{
    return QRectF();
}

QPainterPath HistogramBarsItem::shape() const
{
    return path();
}

void HistogramBarsItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

} // namespace torvane
