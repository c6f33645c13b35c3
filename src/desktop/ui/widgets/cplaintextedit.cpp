/*
 * Paints a centred message instead of the text while one is set; the document keeps its text,
 * which shows again once the message is emptied.
 */
#include "ui/widgets/cplaintextedit.h"

#include <QPainter>

namespace torvane {

CPlainTextEdit::CPlainTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

CPlainTextEdit::~CPlainTextEdit() = default;

void CPlainTextEdit::setMessage(const QString& message)
{
    m_message = message;
}

void CPlainTextEdit::paintEvent(QPaintEvent* event)
{
    if (m_message.isEmpty()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    // A scroll area's content is painted on its viewport, not on the widget itself.
    QPainter painter(viewport());
    painter.setPen(viewport()->palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, m_message);
}

} // namespace torvane
