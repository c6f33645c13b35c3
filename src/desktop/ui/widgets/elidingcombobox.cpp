/*
 * Paints a combo box with its text elided to the style's edit field and keeps the tool tip in step
 * with it. shownText computes the elided line; painting, resizing and a change of the current text
 * each hand it to updateToolTip, which sets a tip only if that line differs from the whole text on
 * one line.
 */
#include "ui/widgets/elidingcombobox.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "ui/util/singleline.h"
#include "ui/util/tooltiptext.h"

namespace torvane {

ElidingComboBox::ElidingComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateToolTip(); });
}

ElidingComboBox::~ElidingComboBox() = default;

QString ElidingComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(singleLine(option.currentText), Qt::ElideRight, field.width());
}

void ElidingComboBox::paintEvent(QPaintEvent*)
{
    // What QComboBox draws, with the text cut to the field.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the option's copy is replaced: currentText() still gives the whole entry for the tool
    // tip.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    updateToolTip(option.currentText);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    updateToolTip();
}

void ElidingComboBox::updateToolTip()
{
    updateToolTip(shownText());
}

void ElidingComboBox::updateToolTip(const QString& shown)
{
    // This runs at every paint.
    updatePlainToolTip(*this, m_toolTipValue, shown == singleLine(currentText()) ? QString() : currentText());
}

} // namespace torvane
