#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace torvane {

class AuthController;

// The sign-up dialog's model: creates an account through an authentication
// controller of its own and publishes each step.
class SignupViewModel : public QObject, public std::enable_shared_from_this<SignupViewModel> {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    struct SignupInProgress : ViewState {};
    struct SignupSuccess : ViewState {};
    struct SignupFailure : ViewState {
        QString message;
    };

    // The only way to make one: deleted with deleteLater once the last
    // owner lets go.
    static std::shared_ptr<SignupViewModel> create();
    ~SignupViewModel() override;

    // Empty when valid, else "Enter valid email address".
    QString validateEmail(const QString& address) const;
    // Empty for 8 characters or more, else the minimum-length text.
    QString validatePassword(const QString& password) const;
    // Publishes SignupInProgress at once, then SignupSuccess or SignupFailure.
    void signup(const QString& email, const QString& password);

signals:
    void signupStateChanged(std::shared_ptr<torvane::SignupViewModel::ViewState> state);

private:
    SignupViewModel();

    std::shared_ptr<AuthController> m_authController;
};

} // namespace torvane
