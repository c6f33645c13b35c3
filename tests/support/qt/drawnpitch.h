#pragma once

#include <optional>

class QPlainTextEdit;

namespace torvane::test {

// How much wider the text edit draws "WWWWWWWWWWW" than "WIIIIIIIIIW", in
// pixels, measured on its grabbed picture: the ink of each line from the
// left edge of its first W to the right edge of its last. Both lines begin
// and end with a W, so in a fixed-pitch face they cover the same pixels (0,
// or 1 where the glyphs fall on fractional positions); in a proportional one
// the nine W are wider than the nine I by nine times the gap of their
// advances. The edit shows the two lines for the measure and gets its text
// back after it. Empty when the picture does not show two lines of text.
std::optional<int> drawnPitchSpread(QPlainTextEdit* edit);

} // namespace torvane::test
