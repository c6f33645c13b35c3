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

} // namespace torvane
