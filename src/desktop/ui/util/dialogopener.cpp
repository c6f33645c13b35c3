#include "ui/util/dialogopener.h"

namespace torvane {

namespace {

DialogOpener& installedOpener()
{
    static DialogOpener opener;
    return opener;
}

} // namespace

void setDialogOpener(DialogOpener opener)
{
    installedOpener() = std::move(opener);
}

QDialog* openDialog(int type)
{
    // A copy: the dialog shown may install another opener.
    const DialogOpener opener = installedOpener();
    return opener ? opener(type) : nullptr;
}

} // namespace torvane
