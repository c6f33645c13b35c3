/*
 * Publishes a password reset as a series of stateChanged signals: reset() emits InProgress itself,
 * and the callback given to the controller emits the outcome. That callback gets a weak pointer,
 * so a pending request does not own the model.
 */
#include "pages/account/resetpasswordviewmodel.h"

#include "pages/account/outcomecallback.h"
#include "services/account/authcontroller.h"
#include "services/account/inputchecks.h"
#include "services/settings/localsettings.h"

namespace torvane {

std::shared_ptr<ResetPasswordViewModel> ResetPasswordViewModel::create()
{
    // make_shared cannot reach the private constructor. deleteLater puts off the destruction, so a
    // handler of the model's own signal may drop the last owner.
    return std::shared_ptr<ResetPasswordViewModel>(new ResetPasswordViewModel, [](ResetPasswordViewModel* model) {
        if (model)
            model->deleteLater();
    });
}

ResetPasswordViewModel::ResetPasswordViewModel()
    : QObject(nullptr)
    , m_authController(std::make_shared<AuthController>())
    , m_localSettings(LocalSettings::instance())
{
    // A queued connection needs the type registered under the name the signal spells.
    qRegisterMetaType<std::shared_ptr<ViewState>>("std::shared_ptr<torvane::ResetPasswordViewModel::ViewState>");
}

ResetPasswordViewModel::~ResetPasswordViewModel() = default;

QString ResetPasswordViewModel::email() const
{
    return m_localSettings->email();
}

QString ResetPasswordViewModel::validateEmail(const QString& address) const
{
    return torvane::validateEmail(address);
}

void ResetPasswordViewModel::reset(const QString& email)
{
    emit stateChanged(std::make_shared<InProgress>());
    m_authController->resetPassword(
        email, outcomeCallback<Success, Failure>(weak_from_this(), &ResetPasswordViewModel::stateChanged));
}

} // namespace torvane
