#pragma once

#include <QString>

namespace torvane {

// The parts of one message box, shown modally over the active window. Made on
// the stack, used once.
class MessagePrompt {
public:
    explicit MessagePrompt(const QString& text);

    // Shown only when not empty.
    void setInformativeText(const QString& text);
    // QMessageBox standard-button flags; QMessageBox::Ok by default.
    void setButtons(int buttons);
    // 1 information, 2 warning, 3 critical; any other value shows no icon.
    void setIcon(int icon);

    // Shows the box over QApplication::activeWindow() (none when there is no
    // active window) and returns the standard button that was pressed.
    int exec();

private:
    QString m_text;
    QString m_informativeText;
    int m_buttons;
    int m_icon = 0;
};

} // namespace torvane
