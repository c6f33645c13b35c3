#pragma once

#include "ui/widgets/dialog.h"

class QPushButton;

namespace torvane {

class WebLoginButton;

// Where a user who is not signed in chooses how to sign in: Log in, Sign up,
// Continue with Google or Apple, or Skip (Cancel when opened from the account
// menu). Each choice closes this dialog first, then opens the one that does
// the work.
class LoginSelectionView : public Dialog {
    Q_OBJECT
public:
    explicit LoginSelectionView(QWidget* parent);
    ~LoginSelectionView() override;

    // The dismiss button reads "Cancel" instead of "Skip".
    void showCancelButton();

private:
    void connectSignals();

    QPushButton* m_loginButton;
    QPushButton* m_signupButton;
    WebLoginButton* m_appleButton;
    WebLoginButton* m_googleButton;
    QPushButton* m_dismissButton;
};

} // namespace torvane
