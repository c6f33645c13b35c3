/*
 * Makes a frame that paints its own background by overriding one palette colour.
 */
#include "ui/widgets/panel.h"

#include <QColor>
#include <QFrame>
#include <QPalette>

namespace torvane {

QFrame* createPanel(QWidget* parent, bool dark)
{
    auto* frame = new QFrame(parent);
    frame->setAutoFillBackground(true);
    // A child without a role of its own inherits its parent's, so this is the role the fill uses.
    const QPalette::ColorRole role = parent ? parent->backgroundRole() : frame->backgroundRole();
    QPalette palette = frame->palette();
    palette.setColor(role, dark ? QColor(1, 1, 1, 12) : QColor(Qt::white));
    frame->setPalette(palette);
    return frame;
}

} // namespace torvane
