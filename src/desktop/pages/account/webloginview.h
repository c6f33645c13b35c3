#pragma once

#include <memory>

#include "pages/account/webloginviewmodel.h"
#include "ui/widgets/dialog.h"

class QProgressBar;
class QPushButton;

namespace torvane {

class AppleLogin;
class GoogleLogin;
class IApplicationController;

// The dialog that stands open while the user signs in with Apple or Google in
// the browser: the provider in the header, a note, a busy bar and Cancel.
// Closes on success; on failure it shows why (unless the user cancelled at
// Apple) and closes. Closing stops the provider's listener.
class WebLoginView : public Dialog {
    Q_OBJECT
public:
    static constexpr int kApple = 0;
    static constexpr int kGoogle = 1;

    // The application controller is not used.
    WebLoginView(IApplicationController* controller, QWidget* parent);
    ~WebLoginView() override;

    // 0 Apple, 1 Google; any other value does nothing.
    void start(int provider);
    void onLoginFailure(const QString& message);
    void onLoginSuccess();

private:
    void connectSignals();

    QPushButton* m_cancelButton;
    QProgressBar* m_progressBar;
    AppleLogin* m_appleLogin;
    GoogleLogin* m_googleLogin;
    std::shared_ptr<WebLoginViewModel> m_viewModel;
};

} // namespace torvane
