/*
 * Recolours a picture by filling it in SourceIn mode, which scales the fill by the alpha already
 * there; a picture that fails to load comes back null.
 */
#include "ui/style/tint.h"

#include <QPainter>

namespace torvane {

QPixmap tintedPixmap(const QString& path, const QColor& color)
{
    QPixmap pixmap(path);
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    return pixmap;
}

} // namespace torvane
