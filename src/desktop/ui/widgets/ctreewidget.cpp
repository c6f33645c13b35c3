#include "ui/widgets/ctreewidget.h"

#include <QHeaderView>
#include <QPainter>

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

void CTreeWidget::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (m_message.isEmpty())
        return;
    QRect area = rect();
    area.setHeight(area.height() - header()->height() - 2);
    QPainter painter(viewport());
    painter.setPen(viewport()->palette().color(QPalette::Text));
    painter.drawText(area, Qt::AlignCenter, m_message);
}

} // namespace torvane
