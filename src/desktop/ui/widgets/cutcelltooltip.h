#pragma once

class QAbstractItemView;
class QEvent;
class QModelIndex;

namespace torvane {

// Whether the cell's text is wider than the room its cell gives it as drawn
// now (the style's text room in the cell, less the margin it draws text
// within): the delegate then draws it cut with an ellipsis. A cell covered
// by a widget of its own is never cut here.
bool itemTextCut(const QAbstractItemView& view, const QModelIndex& index);

// For a view's viewport event: a tool-tip request over a cell whose text is
// cut (and that has no tool tip of its own) shows the whole text, without
// the padding the program's rows keep around it, and is handled (true).
// Anything else is left to the view (false).
bool showCutCellToolTip(QAbstractItemView& view, QEvent* event);

} // namespace torvane
