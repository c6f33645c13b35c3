/*
 * Passes a login to the AuthController and reports its course through loginStateChanged. Instances
 * come from create, since the callback's weak_from_this works only for an object owned by a
 * shared_ptr.
 */
#include "pages/account/loginviewmodel.h"

#include "pages/account/outcomecallback.h"
#include "services/account/authcontroller.h"
#include "services/account/inputchecks.h"
#include "services/settings/localsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

std::shared_ptr<LoginViewModel> LoginViewModel::create()
{
    // deleteLater leaves the deletion to the event loop, so releasing the last owner inside a slot
    // of this model's signal does not destroy the sender in mid-emit.
    return std::shared_ptr<LoginViewModel>(new LoginViewModel, [](LoginViewModel* model) {
        if (model)
            model->deleteLater();
    });
}

LoginViewModel::LoginViewModel()
    : QObject(nullptr)
    , m_authController(std::make_shared<AuthController>())
    , m_localSettings(LocalSettings::instance())
{
    // A queued connection needs the type registered under the name used in the signal.
    qRegisterMetaType<std::shared_ptr<ViewState>>("std::shared_ptr<torvane::LoginViewModel::ViewState>");
}

LoginViewModel::~LoginViewModel() = default;

QString LoginViewModel::email() const
{
    return m_localSettings->email();
}

QString LoginViewModel::validateEmail(const QString& address) const
{
    return torvane::validateEmail(address);
}

QString LoginViewModel::validatePassword(const QString& password) const
{
    return password.isEmpty() ? torvane::tr(TXT_Enter_password) : QString();
}

void LoginViewModel::login(const QString& email, const QString& password)
{
    emit loginStateChanged(std::make_shared<LoginInProgress>());
    m_authController->loginWithEmail(
        email, password,
        outcomeCallback<LoginSuccess, LoginFailure>(weak_from_this(), &LoginViewModel::loginStateChanged));
}

} // namespace torvane
