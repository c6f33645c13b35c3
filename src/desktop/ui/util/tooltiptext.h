#pragma once

#include <QString>

namespace torvane {

// The tool tip that shows a plain value whole (a name, plate or VIN the user
// typed, a text from the car): Qt shows a plain-text tool tip on one line,
// which a long value runs past the screen's edge, and reads a value that
// looks like markup as markup. This one is rich text that holds the value
// escaped, with its spaces and line breaks kept, and wraps: at its spaces,
// and anywhere inside a long run without them. Empty for an empty value (no
// tool tip).
QString plainToolTip(const QString& value);

} // namespace torvane
