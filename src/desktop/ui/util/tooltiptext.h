#pragma once

#include <QString>

class QWidget;

namespace torvane {

// The tool tip that shows a plain value whole (a name, plate or VIN the user
// typed, a text from the car): Qt shows a plain-text tool tip on one line,
// which a long value runs past the screen's edge, and reads a value that
// looks like markup as markup. This one is rich text that holds the value
// escaped, with its spaces and line breaks kept (a carriage return and line
// feed, or either alone, is one break), and wraps: at its spaces,
// and anywhere inside a long run without them. Empty for an empty value (no
// tool tip).
QString plainToolTip(const QString& value);

// For a widget that works its tool tip out at every paint: gives it the
// plainToolTip of `value` when that differs from `current` (the value its
// tip shows now, which it then becomes); the tip is made, and reaches the
// widget, only when the value changes.
void updatePlainToolTip(QWidget& widget, QString& current, const QString& value);

} // namespace torvane
