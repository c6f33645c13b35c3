/*
 * Supplies the fixed text colours for failures and stale values, and measures contrast by relative
 * luminance to lighten a colour until it stands out enough from its background.
 */
#include "ui/style/statuscolors.h"

#include <algorithm>
#include <cmath>

namespace torvane {

namespace {

// Turns an sRGB component from 0 to 1 into linear light, because the weights in luminance() hold
// only for linear values.
double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

QColor failureColor(bool dark)
{
    return dark ? QColor(255, 128, 118) : QColor(176, 0, 32);
}

QColor staleColor(bool dark)
{
    return dark ? QColor(150, 150, 150) : QColor(112, 112, 112);
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // Taking the larger luminance on top makes the order of the arguments irrelevant; black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor lighterToContrast(const QColor& color, const QColor& background, double ratio)
{
    if (contrastRatio(color, background) >= ratio)
        return color;
    const QColor hsl = color.toHsl();
    // Lightness in steps of 1/255: the first shade that reaches the ratio,
    // so the colour stays as deep as the background allows.
    for (int lightness = hsl.lightness() + 1; lightness <= 255; ++lightness) {
        // A grey has hue -1, which fromHsl() accepts, so greys stay grey.
        const QColor shade = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, color.alpha());
        if (contrastRatio(shade, background) >= ratio)
            return shade.toRgb();
    }
    return QColor(255, 255, 255, color.alpha());
}

} // namespace torvane
