#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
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
// counts as not answered. It gives up after the time limit. Given several
// buttons, it answers as many dialogs in turn (a confirmation that asks
// twice); seenAll() lists what each of them showed.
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
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
        Qt::WindowModality modality = Qt::NonModal;
        // The texts of all its buttons, as shown.
        QStringList buttonTexts;
        // Its size as shown.
        QSize size;
    };

    explicit ModalAnswer(QMessageBox::StandardButton button, int timeLimitMs = 10000);
    explicit ModalAnswer(QList<QMessageBox::StandardButton> buttons, int timeLimitMs = 10000);
    ~ModalAnswer() override;

    // A dialog opened and the button was clicked (the last one, given several).
    bool answered() const { return m_answered; }
    // A dialog opened (answered or not).
    bool seenDialog() const { return m_seenDialog; }
    const Seen& seen() const { return m_seen; }
    // Every dialog seen, in order (the last is seen()).
    const QList<Seen>& seenAll() const { return m_seenAll; }

private:
    void poll();

    QList<QMessageBox::StandardButton> m_buttons;
    QPointer<QDialog> m_last;
    QTimer m_timer;
    int m_polls = 0;
    const int m_maxPolls;
    bool m_answered = false;
    bool m_seenDialog = false;
    Seen m_seen;
    QList<Seen> m_seenAll;
};

} // namespace torvane::test
