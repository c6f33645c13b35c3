#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace torvane {

class AuthController;
class LocalSettings;

// The password reset dialog's model: asks for a reset link through an
// authentication controller of its own and publishes each step.
class ResetPasswordViewModel : public QObject, public std::enable_shared_from_this<ResetPasswordViewModel> {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    struct InProgress : ViewState {};
    struct Success : ViewState {};
    struct Failure : ViewState {
        QString message;
    };

    // The only way to make one: deleted with deleteLater once the last
    // owner lets go.
    static std::shared_ptr<ResetPasswordViewModel> create();
    ~ResetPasswordViewModel() override;

    // The e-mail address last stored; empty when none.
    QString email() const;
    // Empty when valid, else "Enter valid email address".
    QString validateEmail(const QString& address) const;
    // Publishes InProgress at once, then Success or Failure.
    void reset(const QString& email);

signals:
    void stateChanged(std::shared_ptr<torvane::ResetPasswordViewModel::ViewState> state);

private:
    ResetPasswordViewModel();

    std::shared_ptr<AuthController> m_authController;
    std::shared_ptr<LocalSettings> m_localSettings;
};

} // namespace torvane
