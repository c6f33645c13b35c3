#include "platform/indicatorstyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace torvane {

IndicatorStyle::IndicatorStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion")))
{
}

namespace {

// Relative luminance of a colour as the contrast rules of the web define it.
double luminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Redraws the outline of an input field, as Fusion rounds it, in the border
// colour: over an enabled field that shows no focus outline of Fusion's own
// (a line edit shows it whenever it has the focus; a spin or combo box only
// once the focus came by the keyboard), whose outline Fusion draws in a shade
// barely apart from the window.
void drawInputEdge(const QStyleOption* option, QPainter* painter, bool focusNeedsKeyboard)
{
    if (!option || !painter || !(option->state & QStyle::State_Enabled))
        return;
    const bool focused = (option->state & QStyle::State_HasFocus) &&
                         (!focusNeedsKeyboard || (option->state & QStyle::State_KeyboardFocusChange));
    if (focused)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(IndicatorStyle::indicatorBorder(option->palette), 1));
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

} // namespace

QColor IndicatorStyle::indicatorBorder(const QPalette& palette)
{
    // A grey between the box's inside and the text, from 55 % of the way
    // toward the text on: as far as it takes to stand out at 3:1 from what
    // lies around the box too, the window or a group's lighter panel (on a
    // dark theme both are lighter than the box).
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor window = palette.color(QPalette::Window);
    const QColor panel = palette.color(QPalette::Light);
    QColor border;
    for (int percent = 55; percent <= 100; percent += 5) {
        const auto mix = [percent](int from, int to) { return from + (to - from) * percent / 100; };
        border = QColor(mix(base.red(), text.red()), mix(base.green(), text.green()), mix(base.blue(), text.blue()));
        if (contrast(border, window) >= 3.0 && contrast(border, panel) >= 3.0)
            break;
    }
    return border;
}

int IndicatorStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void IndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_FrameLineEdit) {
        drawInputEdge(option, painter, false);
        return;
    }
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) || !option || !painter)
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(indicatorBorder(option->palette), 1));
    if (element == PE_IndicatorCheckBox) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    } else {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter->restore();
}

void IndicatorStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_SpinBox) {
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option); spin && spin->frame)
            drawInputEdge(option, painter, true);
    } else if (control == CC_ComboBox) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && combo->frame)
            drawInputEdge(option, painter, true);
    }
}

} // namespace torvane
