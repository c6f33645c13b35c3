#include "ui/widgets/resultcell.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QWidget>

#include "ui/widgets/elidinglabel.h"

namespace torvane {

namespace {

constexpr int kRowHeight = 28;
constexpr int kProbeWidth = 1000;

} // namespace

QWidget* createResultCell(const QString& text, const QString& icon, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(12);
    layout->addStretch();
    auto* image = new QLabel(widget);
    image->setAlignment(Qt::AlignCenter);
    if (!icon.isEmpty())
        image->setPixmap(QPixmap(icon));
    layout->addWidget(image);
    // Short of room the text is cut, whole in its tool tip.
    auto* label = new ElidingLabel(widget);
    label->setFullText(text);
    layout->addWidget(label);
    layout->addStretch();
    return widget;
}

void setResultCell(QTreeWidgetItem* row, int column, const QString& text, const QString& icon)
{
    QTreeWidget* tree = row->treeWidget();
    QWidget* cell = createResultCell(text, icon, tree);
    // The tree's delegate gives a cell widget its cell less a margin of its
    // own: the column is to hold the whole cell and that margin, or the
    // text is cut by a pixel or two. The delegate tells the margin by
    // placing the cell in a probe rectangle.
    const QModelIndex index = tree->indexFromItem(row, column);
    QStyleOptionViewItem probe;
    probe.initFrom(tree);
    probe.widget = tree;
    probe.rect = QRect(0, 0, kProbeWidth, kRowHeight);
    tree->itemDelegateForIndex(index)->updateEditorGeometry(cell, probe, index);
    const int margin = std::max(0, kProbeWidth - cell->width());
    row->setSizeHint(column, QSize(cell->sizeHint().width() + margin, kRowHeight));
    tree->setItemWidget(row, column, cell);
}

} // namespace torvane
