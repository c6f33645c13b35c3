/*
 * Overrides how the tree sizes a column, takes a data change and paints. A valid width from the
 * model's header data replaces the tree's own measuring, a data change is clipped to the rows on
 * screen before the base class sees it, and the message is painted after the rows.
 */
#include "ui/widgets/ctreeview.h"

#include <QPoint>

#include <algorithm>

#include "ui/widgets/viewmessage.h"

namespace torvane {

CTreeView::CTreeView(QWidget* parent)
    : QTreeView(parent)
{
}

CTreeView::~CTreeView() = default;

void CTreeView::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    viewport()->update();
}

int CTreeView::sizeHintForColumn(int column) const
{
    if (const QAbstractItemModel* rows = model()) {
        const QVariant width = rows->headerData(column, Qt::Horizontal, ContentsWidthRole);
        if (width.isValid())
            return width.toInt();
    }
    return QTreeView::sizeHintForColumn(column);
}

void CTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const QModelIndex top = isVisible() ? indexAt(QPoint(0, 0)) : QModelIndex();
    const QModelIndex bottom = top.isValid() ? indexAt(QPoint(0, viewport()->height() - 1)) : QModelIndex();
    // Clipping by row number holds only for top-level rows of one height with a row at the top of
    // a visible view; otherwise the change is passed on whole.
    if (!uniformRowHeights() || topLeft.parent().isValid() || !top.isValid() || top.parent().isValid() ||
        bottom.parent().isValid()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The rows in view; below the last row the view shows nothing.
    const int first = std::max(topLeft.row(), top.row());
    const int last = std::min(bottomRight.row(), bottom.isValid() ? bottom.row() : model()->rowCount() - 1);
    // With rows 20 to 39 in view, a change of 0 to 999 passes on row 0, then 20 to 39. A change of
    // 50 to 60 gives first 50 and last 39, so nothing is passed on.
    if (topLeft.row() == 0 && first > 0)
        QTreeView::dataChanged(topLeft, topLeft, roles);
    if (first <= last) {
        QTreeView::dataChanged(model()->index(first, topLeft.column()), model()->index(last, bottomRight.column()),
                               roles);
    }
}

void CTreeView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    paintViewMessage(*this, m_message);
}

} // namespace torvane
