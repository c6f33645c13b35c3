/*
 * Runs the e-mail login from the input fields to the outcome. The constructor builds the form and
 * puts off init, which creates the view model before connecting the widgets that use it. A click
 * on Log in goes through submit, which checks the fields and calls the model; the model answers
 * with state objects, and onStateChanged turns them into a change of the button, a closed dialog
 * or a message box.
 */
#include "pages/account/loginview.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "common/tracelogger.h"
#include "pages/account/accountform.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/dialogopener.h"
#include "ui/widgets/button.h"
#include "ui/widgets/textbutton.h"

namespace torvane {

LoginView::LoginView(IApplicationController* /*controller*/, QWidget* parent)
    : Dialog(parent, true)
    , m_emailEdit(new QLineEdit(this))
    , m_emailError(createErrorLabel(this))
    , m_passwordEdit(new QLineEdit(this))
    , m_passwordError(createErrorLabel(this))
    , m_forgotPasswordButton(new TextButton(this))
    , m_loginButton(createButton(torvane::tr(TXT_Action_log_in), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
{
    setAccountTitle(this, torvane::tr(TXT_Login_view_title));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_forgotPasswordButton->setText(torvane::tr(TXT_Login_forgot_password));
    m_forgotPasswordButton->setAlignment(Qt::AlignRight);

    QFormLayout* form = createAccountForm();
    addFieldRows(form, torvane::tr(TXT_Hint_old_email), m_emailEdit, m_emailError);
    addFieldRows(form, torvane::tr(TXT_Hint_old_password), m_passwordEdit, m_passwordError);
    auto* link = new QHBoxLayout();
    link->setAlignment(Qt::AlignRight);
    link->addWidget(m_forgotPasswordButton);
    form->addRow(link);
    setAccountContent(this, form, m_loginButton, m_cancelButton, 500);

    // The timer has this dialog as its context, so init does not run if the dialog is destroyed
    // first.
    QTimer::singleShot(0, this, &LoginView::init);
}

LoginView::~LoginView()
{
    unwatchFields({m_emailEdit, m_passwordEdit});
    // The pointer is still null if init never ran, and reset then does nothing. Otherwise the view
    // gives up its share here; once no owner is left, the callback's weak pointer no longer locks
    // and a late answer is dropped.
    m_viewModel.reset();
}

void LoginView::init()
{
    bindViewModel();
    connectSignals();
}

void LoginView::bindViewModel()
{
    m_viewModel = LoginViewModel::create();
    connect(m_viewModel.get(), &LoginViewModel::loginStateChanged, this, &LoginView::onStateChanged);
}

void LoginView::connectSignals()
{
    const QString email = m_viewModel->email();
    // setText emits neither textEdited nor editingFinished, so filling in the address does not run
    // the check by itself.
    if (!email.isEmpty())
        m_emailEdit->setText(email);
    watchField(m_emailEdit, m_emailError, [this](const QString& text) { checkEmail(text); });
    watchField(m_passwordEdit, m_passwordError, [this](const QString& text) { checkPassword(text); });
    connect(m_forgotPasswordButton, &TextButton::clicked, this, [this] {
        dismiss();
        openDialog(dialogtypes::kResetPassword);
    });
    connect(m_loginButton, &QPushButton::clicked, this, &LoginView::submit);
    connect(m_cancelButton, &QPushButton::clicked, this, &LoginView::dismiss);
}

bool LoginView::checkEmail(const QString& text)
{
    return showInputError(m_emailError, m_viewModel->validateEmail(text));
}

bool LoginView::checkPassword(const QString& text)
{
    return showInputError(m_passwordError, m_viewModel->validatePassword(text));
}

void LoginView::submit()
{
    const QString email = m_emailEdit->text().trimmed();
    const QString password = m_passwordEdit->text().trimmed();
    // The || stops at the first failure: with a rejected address and an empty password, this call
    // sets the e-mail error only.
    if (!checkEmail(email) || !checkPassword(password))
        return;
    m_viewModel->login(email, password);
}

void LoginView::onStateChanged(const std::shared_ptr<LoginViewModel::ViewState>& state)
{
    if (std::dynamic_pointer_cast<LoginViewModel::LoginInProgress>(state))
        onLoginInProgress();
    else if (std::dynamic_pointer_cast<LoginViewModel::LoginSuccess>(state))
        onLoginSuccess();
    else if (const auto failure = std::dynamic_pointer_cast<LoginViewModel::LoginFailure>(state))
        onLoginFailure(failure->message);
}

void LoginView::onLoginInProgress()
{
    // Stays off until a failure turns it on again, so a second click cannot start another login
    // while one is pending.
    m_loginButton->setEnabled(false);
}

void LoginView::onLoginSuccess()
{
    dismiss();
}

void LoginView::onLoginFailure(const QString& message)
{
    LOG_ERROR << "onLoginFailure: " << message.toStdString();
    m_loginButton->setEnabled(true);
    // An empty message brings the button back without a box.
    if (message.isEmpty())
        return;
    showAccountMessage(this, torvane::tr(TXT_Error_login_failed), message);
}

} // namespace torvane
