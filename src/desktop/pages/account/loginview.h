#pragma once

#include <memory>

#include "pages/account/loginviewmodel.h"
#include "ui/widgets/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

class IApplicationController;
class TextButton;

// The login dialog: e-mail address and password, a link to the password
// reset, Log in and Cancel. It checks the input before anything is sent,
// closes on success and shows the failure otherwise. Its model is made, and
// its signals connected, on the first turn of the event loop.
class LoginView : public Dialog {
    Q_OBJECT
public:
    // The application controller is not used.
    LoginView(IApplicationController* controller, QWidget* parent);
    ~LoginView() override;

private:
    void init();
    void bindViewModel();
    void connectSignals();
    bool checkEmail(const QString& text);
    bool checkPassword(const QString& text);
    void submit();
    void onStateChanged(const std::shared_ptr<LoginViewModel::ViewState>& state);
    void onLoginInProgress();
    void onLoginSuccess();
    void onLoginFailure(const QString& message);

    QLineEdit* m_emailEdit;
    QLabel* m_emailError;
    QLineEdit* m_passwordEdit;
    QLabel* m_passwordError;
    TextButton* m_forgotPasswordButton;
    QPushButton* m_loginButton;
    QPushButton* m_cancelButton;
    std::shared_ptr<LoginViewModel> m_viewModel;
};

} // namespace torvane
