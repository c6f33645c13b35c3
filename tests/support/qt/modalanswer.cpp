/*
 * Watches for the active modal dialog from a timer, which keeps firing inside the dialog's own
 * exec loop, then records what it shows and presses the wanted button. Each new dialog uses up one
 * button of the queue, and polling ends with the queue or the time limit. The record is finished
 * before the click, since that can close the dialog.
 */
#include "modalanswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <algorithm>

namespace torvane::test {

namespace {

constexpr int kPollMs = 5;

} // namespace

ModalAnswer::ModalAnswer(QMessageBox::StandardButton button, int timeLimitMs)
    : ModalAnswer(QList<QMessageBox::StandardButton>{button}, timeLimitMs)
{
}

ModalAnswer::ModalAnswer(QList<QMessageBox::StandardButton> buttons, int timeLimitMs)
    : m_buttons(std::move(buttons))
    , m_maxPolls(std::max(1, timeLimitMs / kPollMs))
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswer::poll);
    m_timer.start();
}

ModalAnswer::~ModalAnswer() = default;

void ModalAnswer::poll()
{
    // The limit counts ticks, not elapsed time: 10000 ms at 5 ms a tick allows 2000 polls, shared
    // by all queued buttons, and the next one stops the timer.
    if (++m_polls > m_maxPolls) {
        m_timer.stop();
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A dialog already answered may still be active at the next tick; the m_last check keeps it
    // from using up another button.
    if (!dialog || !dialog->isVisible() || dialog == m_last || m_buttons.isEmpty())
        return;
    m_last = dialog;
    const QMessageBox::StandardButton wanted = m_buttons.takeFirst();
    if (m_buttons.isEmpty())
        m_timer.stop();
    m_seenDialog = true;
    // Starting blank keeps a message box's text and icon from carrying over to a plain dialog.
    m_seen = Seen();
    m_seen.modality = dialog->windowModality();
    m_seen.className = QString::fromLatin1(dialog->metaObject()->className());
    m_seen.title = dialog->windowTitle();
    m_seen.parent = dialog->parentWidget();
    m_seen.size = dialog->size();

    QAbstractButton* button = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        m_seen.messageBox = true;
        m_seen.text = box->text();
        m_seen.informativeText = box->informativeText();
        m_seen.icon = box->icon();
        m_seen.buttons = box->standardButtons();
        if (box->defaultButton())
            m_seen.defaultButton = box->standardButton(box->defaultButton());
        if (box->escapeButton())
            m_seen.escapeButton = box->standardButton(box->escapeButton());
        button = box->button(wanted);
        for (QAbstractButton* shown : box->buttons())
            m_seen.buttonTexts << shown->text();
    } else {
        for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>()) {
            // Both classes give their standard buttons the same values, so the flags convert
            // through a plain integer.
            m_seen.buttons |= QMessageBox::StandardButtons(buttons->standardButtons().toInt());
            for (QAbstractButton* shown : buttons->buttons())
                m_seen.buttonTexts << shown->text();
            if (!button)
                button = buttons->button(static_cast<QDialogButtonBox::StandardButton>(wanted));
        }
    }
    m_seenAll.append(m_seen);
    if (button) {
        m_answered = true;
        button->click();
    } else {
        m_answered = false;
        dialog->reject();
    }
}

} // namespace torvane::test
