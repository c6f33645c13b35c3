// Shots of the account dialogs: login (pre-filled, and with both input
// errors), sign-up with its password rule, the password reset, the login
// selection (Skip and Cancel) and the web login waiting for the browser.
#include "screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "pages/account/loginselectionview.h"
#include "pages/account/loginview.h"
#include "pages/account/resetpasswordview.h"
#include "pages/account/signupview.h"
#include "pages/account/webloginview.h"
#include "services/settings/localsettings.h"
#include "waituntil.h"

namespace torvane::test {

namespace {

// Types into the fields in order, then clicks the accept button (the first
// push button of the strip, the default one).
void fillAndSubmit(QWidget* dialog, const QStringList& texts)
{
    settle();
    const auto edits = dialog->findChildren<QLineEdit*>();
    for (int i = 0; i < texts.size() && i < edits.size(); ++i)
        edits[i]->setText(texts[i]);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault()) {
            button->click();
            break;
        }
    }
    settle();
}

QWidget* withRememberedEmail(QWidget* (*make)())
{
    LocalSettings::instance()->setEmail(QStringLiteral("ann.driver@example.org"));
    return make();
}

const int accountShots = registerScreenshots({
    {"account-login", QSize(),
     [] { return withRememberedEmail([]() -> QWidget* { return new LoginView(nullptr, nullptr); }); }},
    {"account-login-errors", QSize(),
     [] {
         LocalSettings::instance()->setEmail(QString());
         return new LoginView(nullptr, nullptr);
     },
     [](QWidget* dialog) {
         fillAndSubmit(dialog, {QStringLiteral("ann.driver@example"), QString()});
     }},
    {"account-login-password", QSize(), [] { return new LoginView(nullptr, nullptr); },
     [](QWidget* dialog) {
         fillAndSubmit(dialog, {QStringLiteral("ann.driver@example.org"), QStringLiteral(" ")});
     }},
    {"account-signup", QSize(), [] { return new SignupView(nullptr, nullptr); },
     [](QWidget* dialog) {
         fillAndSubmit(dialog, {QStringLiteral("new.driver@example.org"), QStringLiteral("short")});
     }},
    {"account-selection", QSize(), [] { return new LoginSelectionView(nullptr); }},
    {"account-selection-cancel", QSize(),
     [] {
         auto* view = new LoginSelectionView(nullptr);
         view->showCancelButton();
         return view;
     }},
    // The browser stays closed: the shot only needs the waiting dialog.
    {"account-weblogin", QSize(), [] { return new WebLoginView(nullptr, nullptr); }},
    {"account-reset", QSize(),
     [] { return withRememberedEmail([]() -> QWidget* { return new ResetPasswordView(nullptr); }); }},
    {"account-reset-error", QSize(),
     [] {
         LocalSettings::instance()->setEmail(QString());
         return new ResetPasswordView(nullptr);
     },
     [](QWidget* dialog) { fillAndSubmit(dialog, {QStringLiteral("not an address")}); }},
});

} // namespace

} // namespace torvane::test
