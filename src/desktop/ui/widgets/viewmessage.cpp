/*
 * Draws one centred text on a tree's viewport; an empty message draws nothing.
 */
#include "ui/widgets/viewmessage.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

namespace torvane {

void paintViewMessage(QTreeView& tree, const QString& message)
{
    if (message.isEmpty())
        return;
    QRect area = tree.rect();
    area.setHeight(area.height() - tree.header()->height() - 2);
    // Painting goes to the viewport, because a scroll area's contents are drawn there.
    QPainter painter(tree.viewport());
    painter.setPen(tree.viewport()->palette().color(QPalette::Text));
    painter.drawText(area, Qt::AlignCenter, message);
}

} // namespace torvane
