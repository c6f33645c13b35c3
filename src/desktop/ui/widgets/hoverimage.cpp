/*
 * Swaps a label's picture between two image paths as the mouse enters and leaves, and turns a
 * mouse press into a signal.
 */
#include "ui/widgets/hoverimage.h"

#include <QPixmap>

namespace torvane {

HoverImage::HoverImage(const QString& image, const QString& hoverImage, QWidget* parent)
    : QLabel(parent)
    , m_image(image)
    , m_hoverImage(hoverImage)
{
    setAlignment(Qt::AlignCenter);
    setPixmap(QPixmap(m_image));
}

HoverImage::~HoverImage() = default;

void HoverImage::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // Sent on the press, not the release, and for any mouse button.
    emit clicked();
}

void HoverImage::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    setPixmap(QPixmap(m_hoverImage));
}

void HoverImage::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    setPixmap(QPixmap(m_image));
}

} // namespace torvane
