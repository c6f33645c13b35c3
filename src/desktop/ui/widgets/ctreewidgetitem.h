#pragma once

#include <QSize>
#include <QStringList>
#include <QTreeWidgetItem>

namespace torvane {

// A tree row whose display texts carry one space on each side and whose
// columns are sized to those texts.
class CTreeWidgetItem : public QTreeWidgetItem {
public:
    // With a tree the item becomes a top-level row of it. The texts are
    // stored as given.
    CTreeWidgetItem(const QStringList& texts, QTreeWidget* tree);
    ~CTreeWidgetItem() override;

    // A display text is stored padded; then, in a tree, the column's size hint
    // follows the padded text and the tree fits the column to its contents.
    // The text it already has changes nothing. Every other role is stored
    // unchanged.
    void setData(int column, int role, const QVariant& value) override;

    // The size hint of a cell whose text is w pixels wide: width
    // trunc((x * x + 1.15) * w) with x = 32 / (w + 24), height 28.
    static QSize sizeHintForTextWidth(int width);
};

// A row of the pages' trees: every label padded with one space on each side,
// each column's size hint from its label. With a tree the row is a top-level
// row of it; without one it is added later under another row.
CTreeWidgetItem* createHeaderItem(const QStringList& labels, QTreeWidget* tree);

} // namespace torvane
