#include "ui/widgets/ctreewidget.h"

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

void CTreeWidget::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    paintViewMessage(*this, m_message);
}

} // namespace torvane
