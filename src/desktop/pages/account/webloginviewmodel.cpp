/*
 * Passes a browser sign-in to the controller and publishes its outcome as loginStateChanged. Both
 * providers share publish(), and no state is emitted at the start, so a listener hears only
 * success or failure.
 */
#include "pages/account/webloginviewmodel.h"

#include "pages/account/outcomecallback.h"
#include "services/account/authcontroller.h"

namespace torvane {

namespace {

// The controller's callback: publishes the outcome while the model lives.
AuthController::Callback publish(const std::weak_ptr<WebLoginViewModel>& weak)
{
    return outcomeCallback<WebLoginViewModel::LoginSuccess, WebLoginViewModel::LoginFailure>(
        weak, &WebLoginViewModel::loginStateChanged);
}

} // namespace

WebLoginViewModel::WebLoginViewModel()
    : m_authController(std::make_shared<AuthController>())
{
    qRegisterMetaType<std::shared_ptr<ViewState>>("std::shared_ptr<torvane::WebLoginViewModel::ViewState>");
}

WebLoginViewModel::~WebLoginViewModel() = default;

void WebLoginViewModel::loginWithApple(const QString& idToken, const QString& nonce)
{
    // weak_from_this() is empty unless a shared_ptr owns the model, and the outcome would then
    // reach nobody.
    m_authController->loginWithApple(idToken, nonce, publish(weak_from_this()));
}

void WebLoginViewModel::loginWithGoogle(const QString& idToken, const QString& nonce)
{
    m_authController->loginWithGoogle(idToken, nonce, publish(weak_from_this()));
}

} // namespace torvane
