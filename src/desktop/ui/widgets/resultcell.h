#pragma once

class QString;
class QTreeWidgetItem;
class QWidget;

namespace torvane {

// The cell of a status or result column: the icon (none for an empty path)
// and the text side by side in the middle of the cell (margins 8, 2, 8, 2,
// spacing 12), child of the parent. The cell asks for the room of its whole
// text; given less, it cuts the text and shows the whole as its tool tip.
QWidget* createResultCell(const QString& text, const QString& icon, QWidget* parent);

// Puts such a cell in the column of a row already in its tree, and makes the
// row as high as the cell needs (28) and the cell as wide as its whole text
// needs within the margin the tree's delegate keeps around a cell widget.
void setResultCell(QTreeWidgetItem* row, int column, const QString& text, const QString& icon);

} // namespace torvane
