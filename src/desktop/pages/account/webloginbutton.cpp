/*
 * Extends the standard push button with a logo painted over its left side. setLogo() stores the
 * pixmap, sizeHint() makes room for it and paintEvent() draws it after the base class, so that the
 * button's background does not cover it.
 */
#include "pages/account/webloginbutton.h"

#include <QPainter>

#include <algorithm>

#include "ui/style/fonts.h"

namespace torvane {

namespace {

constexpr int kButtonMinimumHeight = 26;
constexpr int kLogoLeft = 4;

} // namespace

WebLoginButton::WebLoginButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setMinimumHeight(kButtonMinimumHeight);
    setFont(buttonFont());
}

WebLoginButton::~WebLoginButton() = default;

void WebLoginButton::setLogo(const QPixmap& logo)
{
    m_logo = logo;
    updateGeometry();
    update();
}

QSize WebLoginButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    if (!m_logo.isNull()) {
        // Sizes are in device-independent pixels: a pixmap 40 pixels high with a ratio of 2 counts
        // as 20.
        const QSize logo = m_logo.deviceIndependentSize().toSize();
        hint.setWidth(hint.width() + logo.width());
        hint.setHeight(std::max(hint.height(), logo.height()));
    }
    return hint;
}

void WebLoginButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (m_logo.isNull())
        return;
    const int logoHeight = m_logo.deviceIndependentSize().toSize().height();
    QPainter painter(this);
    painter.drawPixmap(kLogoLeft, (height() - logoHeight) / 2, m_logo);
}

} // namespace torvane
