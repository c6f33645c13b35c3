#include "ui/widgets/cutcelltooltip.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include "ui/util/tooltiptext.h"

namespace torvane {

bool itemTextCut(const QAbstractItemView& view, const QModelIndex& index)
{
    const QRect cell = view.visualRect(index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || cell.isEmpty() || view.indexWidget(index))
        return false;
    // The room the style leaves the text in this cell (the item's border
    // under the style sheet, an icon or check box beside it).
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = cell;
    option.index = index;
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        option.font = font.value<QFont>();
    option.fontMetrics = QFontMetrics(option.font);
    if (!index.data(Qt::DecorationRole).isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    }
    if (index.data(Qt::CheckStateRole).isValid())
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    QStyle* style = view.style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // The delegate cuts a text whose advance, fractions and all, exceeds
    // its room.
    return QFontMetricsF(option.font).horizontalAdvance(text) > room.width() - 2 * margin;
}

bool showCutCellToolTip(QAbstractItemView& view, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view.indexAt(help->pos());
    // A tool tip the row gives the cell is the delegate's to show.
    if (!index.isValid() || !index.data(Qt::ToolTipRole).isNull() || !itemTextCut(view, index))
        return false;
    QToolTip::showText(help->globalPos(), plainToolTip(index.data(Qt::DisplayRole).toString().trimmed()),
                       view.viewport(), view.visualRect(index));
    return true;
}

} // namespace torvane
