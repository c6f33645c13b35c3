#include "ui/widgets/exposeditemdelegate.h"

#include <QPaintEngine>
#include <QPainter>

namespace torvane {

void ExposedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The region being repainted, in the pixels of the device, and the
    // pixels the cell covers there (every pixel it touches, under a
    // fractional scale too).
    if (const QPaintEngine* engine = painter->paintEngine()) {
        const QRegion exposed = engine->systemClip();
        if (!exposed.isEmpty() &&
            !exposed.intersects(painter->deviceTransform().mapRect(QRectF(option.rect)).toAlignedRect()))
            return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace torvane
