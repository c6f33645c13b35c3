/*
 * Adapts a horizontal header in two ways: data changes reach the base class only while the refit
 * flag is set, and a tool-tip request over a section narrower than its size hint is answered here
 * with the whole title. Other viewport events go on to QHeaderView.
 */
#include "ui/widgets/headerview.h"

#include <QHelpEvent>
#include <QToolTip>

#include "ui/util/tooltiptext.h"

namespace torvane {

HeaderView::HeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

HeaderView::~HeaderView() = default;

QSize HeaderView::sectionSizeFromContents(int logicalIndex) const
{
    return QHeaderView::sectionSizeFromContents(logicalIndex);
}

void HeaderView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (m_refitOnDataChange)
        QHeaderView::dataChanged(topLeft, bottomRight, roles);
}

bool HeaderView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && model()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int logical = logicalIndexAt(help->pos());
        // logicalIndexAt gives -1 where there is no section. A title with a tool tip in the model
        // is left to the base class.
        if (logical >= 0 && sectionSize(logical) < sectionSizeHint(logical) &&
            model()->headerData(logical, orientation(), Qt::ToolTipRole).isNull()) {
            // The title without the padding the tables keep around it.
            const QString title = model()->headerData(logical, orientation(), Qt::DisplayRole).toString().trimmed();
            const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
            QToolTip::showText(help->globalPos(), plainToolTip(title), viewport(), section);
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}

} // namespace torvane
