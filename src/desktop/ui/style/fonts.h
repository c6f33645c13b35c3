#pragma once

#include <QFont>

class QWidget;

// The program's six shared fonts, each computed on its first call and kept
// for the life of the process; every call returns a copy. GUI thread only.

namespace torvane {

// A label's default font, two points smaller.
QFont smallFont();
// A push button's default font, one point larger.
QFont buttonFont();
// "Oswald" Regular at 18 points (the default 12 plus 6): the header titles.
QFont titleFont();
// A label's default font, one point larger.
QFont largeFont();
// A label's default font, two points larger and bold.
QFont largeBoldFont();
// A font whose characters are all as wide, at the size of the system's fixed
// font: the first of the system's fixed font, fontconfig's "monospace" and a
// few common fixed faces that really is fixed pitch to Qt. The system's
// choice alone may not be: without a platform theme Qt can resolve it to a
// face that is not. The system's fixed font when none is.
QFont fixedPitchFont();

// Gives the widget the font's face and size through a style sheet of its own,
// so that they last. Under the program's style sheet a re-polish (the widget
// or an ancestor moved to another parent, a new application style sheet) puts
// back the font the widget had when it was first polished and drops one set
// with setFont() since; the widget's own style sheet is applied anew each time.
// Replaces any style sheet the widget had.
void setLastingFont(QWidget* widget, const QFont& font);

} // namespace torvane
