#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QModelIndex;
class QPoint;
class QWidget;

namespace torvane::test {

// The tool tip a hover over a widget brings up, as the user meets it: Qt's
// own tip window, measured while it is up.
struct ShownToolTip {
    // False when the widget has no tool tip or no tip window came up.
    bool shown = false;
    // The text as it reads (markup, and the zero-width break hints that let
    // a long run wrap, taken out).
    QString text;
    // The tip window's frame, and the screen it is shown on.
    QRect geometry;
    QRect screen;
    // The tip window as drawn.
    QImage picture;

    // Shown whole: up, and nowhere past the screen's edges.
    bool withinScreen() const { return shown && screen.contains(geometry); }
};

// Shows the widget's tool tip at its centre, measures it and hides it again.
ShownToolTip showToolTip(QWidget* widget);

// The tip a hover at the point of the widget brings up (the widget's own
// tool-tip handling asked, as a resting pointer asks it), if any.
ShownToolTip showToolTipAt(QWidget* widget, const QPoint& point);

// The same for a cell of an item view: the tip a hover over the cell's
// centre brings up (the view's own, or its delegate's), if any.
ShownToolTip showItemToolTip(QAbstractItemView* view, const QModelIndex& index);

} // namespace torvane::test
