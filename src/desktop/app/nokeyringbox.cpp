/*
 * Builds the missing-keyring message box and hands it back unshown, so the caller decides when to
 * show it.
 */
#include "app/nokeyringbox.h"

#include <QApplication>
#include <QMessageBox>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/standardbuttons.h"

namespace torvane {

QMessageBox* createNoKeyringBox(QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(),
                                torvane::tr(TXT_account_no_keyring), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("noKeyring"));
    nameStandardButtons(*box);
    box->setTextFormat(Qt::PlainText);
    // Closing the box deletes it, so a caller must not delete it afterwards or use its pointer
    // again.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace torvane
