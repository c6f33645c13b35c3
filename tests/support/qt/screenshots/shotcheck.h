#pragma once

// The checks the screenshot program runs over every picture it takes, on the
// widget tree as it is at that moment (so they cover every page and dialog a
// shot shows, whoever added it):
//   - a label, button, check box, tab, header section, menu bar entry or tool
//     bar entry whose text is wider (or a label's taller) than the room its
//     widget gives it: the text is clipped or elided;
//   - an item view's cell (also a tree's row under another) whose text is
//     wider than the cell, without the whole text as its tool tip;
//   - a tool bar entry pushed behind the overflow chevron;
//   - a tool tip (shown as a hover brings it up) that runs past the
//     screen's edges;
//   - a message box narrower than a title bar needs for its title;
//   - a window larger than a laptop's usable screen (1366x700);
//   - a label's text colour under 4.5:1 against what the picture shows
//     behind it, and item text (its own colour or the view's text role)
//     under 4.5:1 against the view's base and alternate base (an item
//     marked unavailable: its disabled colour under 3:1);
//   - the edge of an enabled input field without focus (line edit, spin
//     box, combo box) under 3:1 against the pixel just outside it;
//   - a plotted series' colour (graph, grid and histogram) under 3:1
//     against the background of its plot.

#include <QSize>
#include <QStringList>

class QImage;
class QWidget;

namespace torvane::test {

// The largest window that fits a 1366x768 screen with a desktop panel.
inline constexpr QSize kLargestWindow{1366, 700};

// Every fault found in the window and its visible children, one line each,
// naming the widget (class, object name) and the text; the picture is the
// window as just grabbed; largest, the size it must not pass (a main window
// given the room of a screen of its own passes the check at that size).
QStringList checkShot(QWidget* window, const QImage& picture, const QSize& largest = kLargestWindow);

} // namespace torvane::test
