#include "ui/widgets/resultcell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

namespace torvane {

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
    layout->addWidget(new QLabel(text, widget));
    layout->addStretch();
    return widget;
}

void setResultCell(QTreeWidgetItem* row, int column, const QString& text, const QString& icon)
{
    QTreeWidget* tree = row->treeWidget();
    QWidget* cell = createResultCell(text, icon, tree);
    row->setSizeHint(column, QSize(cell->width(), 28));
    tree->setItemWidget(row, column, cell);
}

} // namespace torvane
