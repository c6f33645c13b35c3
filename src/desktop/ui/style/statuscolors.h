#pragma once

#include <QColor>

namespace torvane {

// Text colour of a failure (a failed connection step, and an input error:
// the style sheet's tvn-error-red), readable at 4.5:1 or more on the theme's
// base and alternate base colours.
QColor failureColor(bool dark);

// Text colour of a value that is not current any more: a grey dimmer than the
// theme's text, still readable at 4.5:1 or more on its base and alternate
// base colours (the palette's disabled text is not).
QColor staleColor(bool dark);

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, from 1
// (the same) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);

// The colour itself when it reaches the ratio against the background, else
// the darkest lighter shade of its hue (its hue and saturation, more
// lightness) that does; white when none short of it does.
QColor lighterToContrast(const QColor& color, const QColor& background, double ratio);

} // namespace torvane
