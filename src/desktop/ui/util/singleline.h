#pragma once

#include <QString>

namespace torvane {

// The text on one line, as a label that cuts a value shows it: every line
// break (a line feed, a carriage return, the two together, and Unicode's other
// mandatory breaks: vertical tab, form feed, next line, line and paragraph
// separators) becomes one space. A plate or name read from a settings file
// may hold them, and a label would otherwise grow a line for each.
QString singleLine(const QString& text);

} // namespace torvane
