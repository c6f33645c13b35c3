#include "ui/widgets/headerview.h"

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

} // namespace torvane
