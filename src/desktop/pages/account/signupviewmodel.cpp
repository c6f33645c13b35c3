/*
 * Publishes an account creation as a series of signupStateChanged signals: signup() emits
 * SignupInProgress, then the controller's callback emits the outcome through a weak pointer. The
 * input checks are separate calls, and signup() does not repeat them, so the caller validates
 * first.
 */
#include "pages/account/signupviewmodel.h"

#include "pages/account/outcomecallback.h"
#include "services/account/authcontroller.h"
#include "services/account/inputchecks.h"

namespace torvane {

std::shared_ptr<SignupViewModel> SignupViewModel::create()
{
    // The deleter goes through the event loop, so the model may lose its last owner inside a
    // handler of its own signal.
    return std::shared_ptr<SignupViewModel>(new SignupViewModel, [](SignupViewModel* model) {
        if (model)
            model->deleteLater();
    });
}

SignupViewModel::SignupViewModel()
    : QObject(nullptr)
    , m_authController(std::make_shared<AuthController>())
{
    qRegisterMetaType<std::shared_ptr<ViewState>>("std::shared_ptr<torvane::SignupViewModel::ViewState>");
}

SignupViewModel::~SignupViewModel() = default;

QString SignupViewModel::validateEmail(const QString& address) const
{
    return torvane::validateEmail(address);
}

QString SignupViewModel::validatePassword(const QString& password) const
{
    return torvane::validatePassword(password);
}

void SignupViewModel::signup(const QString& email, const QString& password)
{
    emit signupStateChanged(std::make_shared<SignupInProgress>());
    m_authController->signupWithEmail(
        email, password,
        outcomeCallback<SignupSuccess, SignupFailure>(weak_from_this(), &SignupViewModel::signupStateChanged));
}

} // namespace torvane
