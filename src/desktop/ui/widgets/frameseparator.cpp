/*
 * Holds a frame to a height of one pixel and paints that row black itself, in place of QFrame's
 * own drawing.
 */
#include "ui/widgets/frameseparator.h"

#include <QPainter>
#include <QPen>

namespace torvane {

FrameSeparator::FrameSeparator(QWidget* parent)
    : QFrame(parent)
{
    setFixedHeight(1);
}

FrameSeparator::~FrameSeparator() = default;

void FrameSeparator::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(0, 0, width(), 0);
}

} // namespace torvane
