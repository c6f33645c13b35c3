/*
 * Creates dialogs by type and opens web pages in the desktop's browser. New dialogs take their
 * controller and parent from two shared pointers, so both are to be set before the first dialog is
 * made; a later change does not reach dialogs that already exist.
 */
#include "dialognavigator/dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

#include "checkupdateview/checkupdateview.h"
#include "connectioninfoview/connectioninfoview.h"
#include "connectionoptionsview/connectionoptionsview.h"
#include "constants.h"
#include "dialognavigator/placeholderviews.h"
#include "preferencesview/preferencesview.h"

namespace torvane {

namespace {

// Both are borrowed: nothing here deletes them or notices when their objects go, so whoever sets
// them must also reset them in time.
IApplicationController* g_dialogContext = nullptr;
QWidget* g_dialogParent = nullptr;

} // namespace

void setDialogContext(IApplicationController* controller)
{
    g_dialogContext = controller;
}

void setDialogParent(QWidget* parent)
{
    g_dialogParent = parent;
}

IApplicationController* dialogContext()
{
    return g_dialogContext;
}

QWidget* dialogParent()
{
    return g_dialogParent;
}

QDialog* createDialog(DialogType type)
{
    IApplicationController* context = g_dialogContext;
    QWidget* parent = g_dialogParent;
    switch (type) {
    case DialogType::Preferences:
        return new PreferencesView(context, parent);
    case DialogType::ConnectionInfo:
        return new ConnectionInfoView(context, parent);
    case DialogType::CheckUpdate:
        return new CheckUpdateView(context, parent);
    case DialogType::Login:
        return new LoginView(context, parent);
    case DialogType::Signup:
        return new SignupView(context, parent);
    case DialogType::ResetPassword:
        return new ResetPasswordView(parent);
    case DialogType::LoginSelection:
        return new LoginSelectionView(parent);
    case DialogType::WebLogin:
        return new WebLoginView(context, parent);
    }
    // Reached only by a value that matches no case; without a default label the compiler can warn
    // when a new type is not handled.
    return nullptr;
}

QDialog* showDialog(DialogType type)
{
    QDialog* dialog = createDialog(type);
    if (!dialog)
        return nullptr;
    dialog->show();
    // show() returns at once, so the dialog outlives this call and is deleted through the event
    // loop after finished(). Callers must not use the returned pointer after that.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    return dialog;
}

QString webPageUrl(WebPage page)
{
    switch (page) {
    case WebPage::Home:
        return webHomeUrl();
    case WebPage::Download:
        return webDownloadUrl();
    }
    return {};
}

void openWebPage(WebPage page)
{
    // An unknown page gives an empty address, and then nothing is opened.
    const QString url = webPageUrl(page);
    if (url.isEmpty())
        return;
    (void)QDesktopServices::openUrl(QUrl(url));
}

} // namespace torvane
