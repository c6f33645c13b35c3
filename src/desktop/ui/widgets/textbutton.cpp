/*
 * Emits clicked on the release of any mouse button, then still passes the event to QLabel.
 */
#include "ui/widgets/textbutton.h"

#include <QEvent>

namespace torvane {

TextButton::TextButton(QWidget* parent)
    : QLabel(parent)
{
    setProperty("class", QStringLiteral("TextButton"));
    // Maximum keeps a layout from widening the clickable area beyond the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setContentsMargins(3, 3, 3, 3);
}

TextButton::~TextButton() = default;

bool TextButton::event(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        emit clicked();
    return QLabel::event(event);
}

} // namespace torvane
