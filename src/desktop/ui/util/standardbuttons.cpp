#include "ui/util/standardbuttons.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

namespace {

// The text id of a standard button, or -1 for a kind the program never shows.
int textOf(QDialogButtonBox::StandardButton button)
{
    switch (button) {
    case QDialogButtonBox::Ok:
        return TXT_Ok;
    case QDialogButtonBox::Cancel:
        return TXT_Cancel;
    case QDialogButtonBox::Yes:
        return TXT_Yes;
    case QDialogButtonBox::No:
        return TXT_No;
    case QDialogButtonBox::Close:
        return TXT_Close;
    case QDialogButtonBox::Save:
        return TXT_Save;
    default:
        return -1;
    }
}

} // namespace

void nameStandardButtons(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons()) {
        // QMessageBox and QDialogButtonBox share the values of their kinds.
        const auto kind = static_cast<QDialogButtonBox::StandardButton>(box.standardButton(button));
        if (const int text = textOf(kind); text >= 0)
            button->setText(torvane::tr(text));
    }
}

void nameStandardButtons(QDialogButtonBox& box)
{
    for (QAbstractButton* button : box.buttons()) {
        if (const int text = textOf(box.standardButton(button)); text >= 0)
            button->setText(torvane::tr(text));
    }
}

} // namespace torvane
