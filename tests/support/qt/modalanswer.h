#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDialog;

namespace torvane::test {

// Answers the next modal dialog that opens (a message box, or a dialog with a
// QDialogButtonBox) by clicking one of its standard buttons, and remembers what
// the dialog showed. Make it before the code that runs the dialog's exec:
//
//     ModalAnswer answer(QMessageBox::Discard);
//     const int pressed = prompt.exec();
//     EXPECT_TRUE(answer.answered());
//
// A dialog without that button is rejected (so no test hangs on it) and
// counts as not answered. It gives up after the time limit.
class ModalAnswer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        bool messageBox = false;
        QString className;
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* parent = nullptr;
    };

    explicit ModalAnswer(QMessageBox::StandardButton button, int timeLimitMs = 10000);
    ~ModalAnswer() override;

    // A dialog opened and the button was clicked.
    bool answered() const { return m_answered; }
    // A dialog opened (answered or not).
    bool seenDialog() const { return m_seenDialog; }
    const Seen& seen() const { return m_seen; }

private:
    void poll();

    const QMessageBox::StandardButton m_button;
    QTimer m_timer;
    int m_polls = 0;
    const int m_maxPolls;
    bool m_answered = false;
    bool m_seenDialog = false;
    Seen m_seen;
};

} // namespace torvane::test
