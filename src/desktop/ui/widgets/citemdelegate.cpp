/*
 * Draws a grey line down the right edge of a cell, then has QItemDelegate paint the cell.
 */
#include "ui/widgets/citemdelegate.h"

#include <QColor>
#include <QPainter>

namespace torvane {

CItemDelegate::CItemDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}

CItemDelegate::~CItemDelegate() = default;

void CItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setPen(QColor(QStringLiteral("#d9d9d9")));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    // The base class uses the same painter and must not inherit the grey pen.
    painter->restore();
    QItemDelegate::paint(painter, option, index);
}

} // namespace torvane
