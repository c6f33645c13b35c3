#pragma once

#include <QLabel>

namespace torvane {

// A label styled as a link (grey, underlined: the style sheet's "TextButton"
// class) that reports a mouse release as a click. The caller sets the text.
class TextButton : public QLabel {
    Q_OBJECT
public:
    explicit TextButton(QWidget* parent);
    ~TextButton() override;

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
};

} // namespace torvane
