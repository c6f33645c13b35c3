/*
 * Joins a tree view to two helpers: the stored message is painted over the view, and viewport
 * events are offered to the cut-cell tool tip before the base class.
 */
#include "ui/widgets/ctreewidget.h"

#include "ui/widgets/cutcelltooltip.h"
#include "ui/widgets/viewmessage.h"

namespace torvane {

CTreeWidget::CTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
}

CTreeWidget::~CTreeWidget() = default;

void CTreeWidget::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    viewport()->update();
}

bool CTreeWidget::cutsText(const QModelIndex& index) const
{
    return itemTextCut(*this, index);
}

void CTreeWidget::paintEvent(QPaintEvent* event)
{
    // The rows go first, or they would cover the message.
    QTreeWidget::paintEvent(event);
    paintViewMessage(*this, m_message);
}

bool CTreeWidget::viewportEvent(QEvent* event)
{
    return showCutCellToolTip(*this, event) || QTreeWidget::viewportEvent(event);
}

} // namespace torvane
