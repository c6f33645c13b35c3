#pragma once

#include <QProxyStyle>

namespace torvane {

// The program's widget style: Fusion, without icons on standard dialog
// buttons, and with the border of check boxes and radio buttons (in
// dialogs and in list rows) drawn in a colour between the text and the base
// colour, readable at 4.5:1 or more on the base in both themes. Fusion draws
// that border a little darker than the window colour, which vanishes on the
// dark theme's base. The edges of input fields (line edits, spin boxes and
// combo boxes) get that colour too while they are enabled and show no focus
// outline (Fusion's is kept), so an empty field can be found at 3:1 or more
// against the window in both themes.
class IndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    IndicatorStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    // Standard dialog buttons (OK, Cancel...) carry no icons, like every
    // other button of the program's dialogs.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // The border colour of a check box over this palette.
    static QColor indicatorBorder(const QPalette& palette);
};

} // namespace torvane
