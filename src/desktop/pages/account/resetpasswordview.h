#pragma once

#include <memory>

#include "pages/account/resetpasswordviewmodel.h"
#include "ui/widgets/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

// The password reset dialog: the e-mail address, a note on what happens,
// Send and Cancel. Success and Cancel lead back to the login dialog. Its
// model is made, and its signals connected, on the first turn of the event
// loop.
class ResetPasswordView : public Dialog {
    Q_OBJECT
public:
    explicit ResetPasswordView(QWidget* parent);
    ~ResetPasswordView() override;

private:
    void init();
    void bindViewModel();
    void connectSignals();
    bool checkEmail(const QString& text);
    void onStateChanged(const std::shared_ptr<ResetPasswordViewModel::ViewState>& state);
    void onInProgress();
    void onSuccess();
    void onFailure(const QString& message);

    QLineEdit* m_emailEdit;
    QLabel* m_emailError;
    QLabel* m_detailsLabel;
    QPushButton* m_sendButton;
    QPushButton* m_cancelButton;
    std::shared_ptr<ResetPasswordViewModel> m_viewModel;
};

} // namespace torvane
