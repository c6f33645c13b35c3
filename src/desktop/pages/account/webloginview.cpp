/*
 * Connects a browser sign-in with the account login and shows how it ends. start() picks the
 * provider's WebLogin and opens the browser; its onSuccess passes the ID token and nonce to the
 * model, whose state then closes the dialog or reports a failure. Errors from the browser step,
 * from the model and from start() itself all meet in onLoginFailure.
 */
#include "pages/account/webloginview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/tracelogger.h"
#include "pages/account/accountform.h"
#include "pages/account/applelogin.h"
#include "pages/account/googlelogin.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/fonts.h"
#include "ui/widgets/button.h"

namespace torvane {

WebLoginView::WebLoginView(IApplicationController* /*controller*/, QWidget* parent)
    : Dialog(parent, true)
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
    , m_progressBar(new QProgressBar(this))
    , m_appleLogin(new AppleLogin(this))
    , m_googleLogin(new GoogleLogin(this))
    , m_viewModel(std::make_shared<WebLoginViewModel>())
{
    // Equal minimum and maximum make Qt show a busy indicator without a percentage.
    m_progressBar->setRange(0, 0);
    auto* note = new QLabel(torvane::tr(TXT_Complete_login), this);
    note->setFont(largeFont());
    auto* contentFrame = new QFrame(this);
    auto* column = new QVBoxLayout(contentFrame);
    column->setAlignment(Qt::AlignTop);
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->setSpacing(12);
    column->addWidget(note);
    column->addWidget(m_progressBar);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    setAccountBody(this, contentFrame, buttons);

    // However the dialog closes, a browser that returns later finds nobody.
    connect(this, &QDialog::finished, this, [this] {
        // Both are stopped without asking which one start() chose; on a listener that never ran,
        // stop() finds nothing to close.
        m_appleLogin->stop();
        m_googleLogin->stop();
    });
    QTimer::singleShot(0, this, &WebLoginView::connectSignals);
}

WebLoginView::~WebLoginView() = default;

void WebLoginView::connectSignals()
{
    // A direct connection is enough here: these states come from the model, when the browser
    // already has its page.
    connect(m_viewModel.get(), &WebLoginViewModel::loginStateChanged, this,
            [this](const std::shared_ptr<WebLoginViewModel::ViewState>& state) {
                if (std::dynamic_pointer_cast<WebLoginViewModel::LoginSuccess>(state))
                    onLoginSuccess();
                else if (const auto failure = std::dynamic_pointer_cast<WebLoginViewModel::LoginFailure>(state))
                    onLoginFailure(failure->message);
            });
    // Queued: the browser gets its page before a box can hold the event loop.
    const auto connectProvider =
        [this](WebLogin* login, void (WebLoginViewModel::*signIn)(const QString&, const QString&), const char* name) {
            // The model is the receiver, so a queued sign-in is dropped if the model is destroyed
            // before the event loop delivers it.
            connect(login, &WebLogin::onSuccess, m_viewModel.get(), signIn, Qt::QueuedConnection);
            connect(
                login, &WebLogin::onError, this,
                [this, name](const QString& error) {
                    LOG_ERROR << name << " failure: " << error.toStdString();
                    onLoginFailure(error);
                },
                Qt::QueuedConnection);
        };
    connectProvider(m_appleLogin, &WebLoginViewModel::loginWithApple, "Apple");
    connectProvider(m_googleLogin, &WebLoginViewModel::loginWithGoogle, "Google");
    connect(m_cancelButton, &QPushButton::clicked, this, &WebLoginView::dismiss);
}

void WebLoginView::start(int provider)
{
    WebLogin* login = nullptr;
    int titleId = 0;
    if (provider == kApple) {
        login = m_appleLogin;
        // Title and login object are chosen together, and an unknown provider returns before
        // either is used. With kGoogle, for instance, titleId becomes TXT_Continue_with_Google and
        // login points to m_googleLogin.
        titleId = TXT_Continue_with_Apple;
    } else if (provider == kGoogle) {
        login = m_googleLogin;
        titleId = TXT_Continue_with_Google;
    } else {
        return;
    }
    setAccountTitle(this, torvane::tr(titleId));
    // Without a browser the user can act: say so, rather than a bare failure.
    if (!login->login())
        onLoginFailure(torvane::tr(login->browserFailed() ? TXT_Url_no_web_browser : TXT_Error_operation_failed));
}

void WebLoginView::onLoginFailure(const QString& message)
{
    LOG_ERROR << "onLoginFailure: " << message.toStdString();
    // WebLogin reports a cancelled sign-in as an empty text; the user knows the reason, so the
    // dialog closes without a box.
    if (message.isEmpty()) {
        dismiss();
        return;
    }
    // Closes once the box is answered; a sign-in that succeeds meanwhile
    // closes the dialog, and the box with it, at once.
    showAccountMessage(this, torvane::tr(TXT_Error_login_failed), message, [this] { dismiss(); });
}

void WebLoginView::onLoginSuccess()
{
    // Closing also emits finished, whose handler stops both listeners.
    dismiss();
}

} // namespace torvane
