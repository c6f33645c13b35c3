#pragma once

#include <QPixmap>
#include <QPushButton>

namespace torvane {

// A sign-in button with the provider's logo at its left edge; without a logo
// it is a standard button of the program.
class WebLoginButton : public QPushButton {
    Q_OBJECT
public:
    WebLoginButton(const QString& text, QWidget* parent);
    ~WebLoginButton() override;

    void setLogo(const QPixmap& logo);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo;
};

} // namespace torvane
