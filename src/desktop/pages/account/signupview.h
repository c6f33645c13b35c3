#pragma once

#include <memory>

#include "pages/account/signupviewmodel.h"
#include "ui/widgets/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

class IApplicationController;

// The sign-up dialog: e-mail address and password (at least 8 characters),
// Sign up and Cancel. On success it asks the user to confirm the account
// from the e-mail, then closes and opens the login dialog. Its model is made,
// and its signals connected, on the first turn of the event loop.
class SignupView : public Dialog {
    Q_OBJECT
public:
    // The application controller is not used.
    SignupView(IApplicationController* controller, QWidget* parent);
    ~SignupView() override;

private:
    void init();
    void bindViewModel();
    void connectSignals();
    bool checkEmail(const QString& text);
    bool checkPassword(const QString& text);
    void onStateChanged(const std::shared_ptr<SignupViewModel::ViewState>& state);
    void onSignupInProgress();
    void onSignupSuccess();
    void onSignupFailure(const QString& message);

    QLineEdit* m_emailEdit;
    QLabel* m_emailError;
    QLineEdit* m_passwordEdit;
    QLabel* m_passwordError;
    QPushButton* m_signupButton;
    QPushButton* m_cancelButton;
    std::shared_ptr<SignupViewModel> m_viewModel;
};

} // namespace torvane
