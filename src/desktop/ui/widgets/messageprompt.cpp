/*
 * Collects the parts of a message box in plain fields; no widget exists until exec builds one on
 * the stack, runs it and returns its result. The setters therefore count only when called before
 * exec.
 */
#include "ui/widgets/messageprompt.h"
#include "ui/util/standardbuttons.h"

#include <QApplication>
#include <QMessageBox>

namespace torvane {

MessagePrompt::MessagePrompt(const QString& text)
    : m_text(text)
    , m_buttons(QMessageBox::Ok)
{
}

void MessagePrompt::setInformativeText(const QString& text)
{
    m_informativeText = text;
}

void MessagePrompt::setButtons(int buttons)
{
    m_buttons = buttons;
}

void MessagePrompt::setIcon(int icon)
{
    m_icon = icon;
}

int MessagePrompt::exec()
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(m_text);
    if (!m_informativeText.isEmpty())
        box.setInformativeText(m_informativeText);
    box.setStandardButtons(QMessageBox::StandardButtons(m_buttons));
    nameStandardButtons(box);
    // The number is cast only once it matches a listed icon; the default 0 matches none.
    switch (m_icon) {
    case QMessageBox::Information:
    case QMessageBox::Warning:
    case QMessageBox::Critical:
        box.setIcon(static_cast<QMessageBox::Icon>(m_icon));
        break;
    default:
        break;
    }
    return box.exec();
}

} // namespace torvane
