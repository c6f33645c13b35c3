#pragma once

class QString;
class QTreeWidgetItem;
class QWidget;

namespace torvane {

// The cell of a status or result column: the icon (none for an empty path)
// and the text side by side in the middle of the cell (margins 8, 2, 8, 2,
// spacing 12), child of the parent.
QWidget* createResultCell(const QString& text, const QString& icon, QWidget* parent);

// Puts such a cell in the column of a row already in its tree, and makes the
// row as high as the cell needs (28).
void setResultCell(QTreeWidgetItem* row, int column, const QString& text, const QString& icon);

} // namespace torvane
