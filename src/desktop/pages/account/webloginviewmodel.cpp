#include "pages/account/webloginviewmodel.h"

#include "services/account/authcontroller.h"

namespace torvane {

namespace {

// The controller's callback: publishes the outcome while the model lives.
AuthController::Callback publish(const std::weak_ptr<WebLoginViewModel>& weak)
{
    return [weak](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            emit self->loginStateChanged(std::make_shared<WebLoginViewModel::LoginSuccess>());
        } else if (result.error) {
            auto failure = std::make_shared<WebLoginViewModel::LoginFailure>();
            failure->message = QString::fromStdString(result.error->message());
            emit self->loginStateChanged(failure);
        }
    };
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
    m_authController->loginWithApple(idToken, nonce, publish(weak_from_this()));
}

void WebLoginViewModel::loginWithGoogle(const QString& idToken, const QString& nonce)
{
    m_authController->loginWithGoogle(idToken, nonce, publish(weak_from_this()));
}

} // namespace torvane
