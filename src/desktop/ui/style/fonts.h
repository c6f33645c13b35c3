#pragma once

#include <QFont>

// The program's five shared fonts, each computed on its first call and kept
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

} // namespace torvane
