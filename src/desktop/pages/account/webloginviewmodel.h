#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace torvane {

class AuthController;

// The web login dialog's model: hands the ID token and nonce of a browser
// sign-in to an authentication controller of its own and publishes the
// outcome. Made with std::make_shared.
class WebLoginViewModel : public QObject, public std::enable_shared_from_this<WebLoginViewModel> {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    struct LoginSuccess : ViewState {};
    struct LoginFailure : ViewState {
        QString message;
    };

    WebLoginViewModel();
    ~WebLoginViewModel() override;

    void loginWithApple(const QString& idToken, const QString& nonce);
    void loginWithGoogle(const QString& idToken, const QString& nonce);

signals:
    void loginStateChanged(std::shared_ptr<torvane::WebLoginViewModel::ViewState> state);

private:
    std::shared_ptr<AuthController> m_authController;
};

} // namespace torvane
