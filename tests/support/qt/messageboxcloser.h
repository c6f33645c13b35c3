#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace torvane::test {

// Closes every message box that becomes the active modal window while it
// lives (from a timer, so also one run with exec) by clicking its OK button,
// and records what each showed. Other modal dialogs (the dialog under test)
// are left alone.
class MessageBoxCloser {
public:
    struct Seen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QString informativeText;
        // How the informative text was shown.
        Qt::TextFormat informativeFormat = Qt::AutoText;
        QString title;
        // The box's width as shown, and its title's in the box's font.
        int width = 0;
        int titleWidth = 0;
    };

    MessageBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

    const QList<Seen>& seen() const { return m_seen; }
    int count() const { return m_seen.size(); }
    const Seen& last() const { return m_seen.last(); }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last)
            return;
        m_last = box;
        Seen seen;
        seen.icon = box->icon();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.title = box->windowTitle();
        seen.width = box->width();
        seen.titleWidth = box->fontMetrics().horizontalAdvance(seen.title);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            seen.informativeFormat = label->textFormat();
        m_seen.append(seen);
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_last;
    QList<Seen> m_seen;
};

} // namespace torvane::test
