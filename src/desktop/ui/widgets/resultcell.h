#pragma once

class QString;
class QWidget;

namespace torvane {

// The cell of a status or result column: the icon (none for an empty path)
// and the text side by side in the middle of the cell (margins 8, 2, 8, 2,
// spacing 12), child of the parent.
QWidget* createResultCell(const QString& text, const QString& icon, QWidget* parent);

} // namespace torvane
