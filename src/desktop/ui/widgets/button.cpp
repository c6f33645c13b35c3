/*
 * Makes a push button with the shared minimum height and font; a parent, when given, owns and
 * deletes it.
 */
#include "ui/widgets/button.h"

#include <QPushButton>

#include "ui/style/fonts.h"

namespace torvane {

namespace {

constexpr int kButtonMinimumHeight = 26;

} // namespace

QPushButton* createButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(kButtonMinimumHeight);
    button->setFont(buttonFont());
    return button;
}

} // namespace torvane
