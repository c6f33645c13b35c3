/*
 * Turns a dialog number into a new dialog, built with the controller and parent held in two
 * file-wide pointers. The setters have to run before the first creation, because createDialog
 * reads both pointers on each call and passes them on as they are, null included.
 */
#include "mainwindow/dialogs.h"

#include <QDialog>

#include "pages/about/checkupdateview.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/loginview.h"
#include "pages/account/resetpasswordview.h"
#include "pages/account/signupview.h"
#include "pages/account/webloginview.h"
#include "pages/connection/connectioninfoview.h"
#include "pages/preferences/preferencesview.h"

namespace torvane {

namespace {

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
    // A number cast from int may match no case: 42, for one, falls past the switch to the null
    // return. Password reset and login selection take only the parent.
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
    return nullptr;
}

QDialog* showDialog(DialogType type)
{
    QDialog* dialog = createDialog(type);
    // Checked before use, so an unknown number shows nothing and the caller gets null.
    if (!dialog)
        return nullptr;
    dialog->show();
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    return dialog;
}

} // namespace torvane
