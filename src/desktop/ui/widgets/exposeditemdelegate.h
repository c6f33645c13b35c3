#pragma once

#include <QStyledItemDelegate>

namespace torvane {

// The standard item delegate that leaves out the cells outside the region of
// the view being repainted. A view repaints whole rows, or every row of a
// region of several rectangles across its whole width, and lays out the text
// of each cell twice while painting it; the cells outside the region would be
// clipped away. A live table that changes a value or two in a row each frame
// then pays for those cells alone. Painting into a picture (no region) paints
// every cell.
class ExposedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace torvane
