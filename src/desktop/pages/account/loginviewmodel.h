#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace torvane {

class AuthController;
class LocalSettings;

// The login dialog's model: signs in with e-mail and password through an
// authentication controller of its own and publishes each step.
class LoginViewModel : public QObject, public std::enable_shared_from_this<LoginViewModel> {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    struct LoginInProgress : ViewState {};
    struct LoginSuccess : ViewState {};
    struct LoginFailure : ViewState {
        QString message;
    };

    // The only way to make one: deleted with deleteLater once the last
    // owner lets go.
    static std::shared_ptr<LoginViewModel> create();
    ~LoginViewModel() override;

    // The e-mail address of the last sign-in; empty when none.
    QString email() const;
    // Empty when valid, else "Enter valid email address".
    QString validateEmail(const QString& address) const;
    // Empty unless the password is empty ("Enter password"); no length rule.
    QString validatePassword(const QString& password) const;
    // Publishes LoginInProgress at once, then LoginSuccess or LoginFailure.
    void login(const QString& email, const QString& password);

signals:
    void loginStateChanged(std::shared_ptr<torvane::LoginViewModel::ViewState> state);

private:
    LoginViewModel();

    std::shared_ptr<AuthController> m_authController;
    std::shared_ptr<LocalSettings> m_localSettings;
};

} // namespace torvane
