/*
 * Builds the sign-up form and drives it from the states of its model. The constructor only lays
 * out widgets; init() then creates the model before it connects the fields and buttons, because
 * their handlers use m_viewModel without a null check. A click checks the input and starts the
 * request, and the answers return through onStateChanged, which picks a handler by the state's
 * dynamic type.
 */
#include "pages/account/signupview.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "pages/account/accountform.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/dialogopener.h"
#include "ui/widgets/button.h"

namespace torvane {

SignupView::SignupView(IApplicationController* /*controller*/, QWidget* parent)
    : Dialog(parent, true)
    , m_emailEdit(new QLineEdit(this))
    , m_emailError(createErrorLabel(this))
    , m_passwordEdit(new QLineEdit(this))
    , m_passwordError(createErrorLabel(this))
    , m_signupButton(createButton(torvane::tr(TXT_Action_sign_up), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
{
    setAccountTitle(this, torvane::tr(TXT_Signup_view_title));
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    QFormLayout* form = createAccountForm();
    addFieldRows(form, torvane::tr(TXT_Hint_old_email), m_emailEdit, m_emailError);
    addFieldRows(form, torvane::tr(TXT_Hint_old_password), m_passwordEdit, m_passwordError);
    setAccountContent(this, form, m_signupButton, m_cancelButton, 500);

    QTimer::singleShot(0, this, &SignupView::init);
}

SignupView::~SignupView()
{
    // The field handlers reach m_viewModel through checkEmail and checkPassword, so the fields are
    // unwatched before the model is released. The edits themselves are child widgets and live
    // until the base class destroys them.
    unwatchFields({m_emailEdit, m_passwordEdit});
    m_viewModel.reset();
}

void SignupView::init()
{
    bindViewModel();
    connectSignals();
}

void SignupView::bindViewModel()
{
    m_viewModel = SignupViewModel::create();
    connect(m_viewModel.get(), &SignupViewModel::signupStateChanged, this, &SignupView::onStateChanged);
}

void SignupView::connectSignals()
{
    watchField(m_emailEdit, m_emailError, [this](const QString& text) { checkEmail(text); });
    watchField(m_passwordEdit, m_passwordError, [this](const QString& text) { checkPassword(text); });
    connect(m_signupButton, &QPushButton::clicked, this, [this] {
        // The trimmed texts are both checked and sent, so outer spaces do not count: seven letters
        // and a trailing space make a password of 7 characters, below the minimum of 8.
        const QString email = m_emailEdit->text().trimmed();
        const QString password = m_passwordEdit->text().trimmed();
        // When checkEmail returns false the password is not checked, and this click leaves its
        // error label as it was.
        if (checkEmail(email) && checkPassword(password))
            m_viewModel->signup(email, password);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &SignupView::dismiss);
}

bool SignupView::checkEmail(const QString& text)
{
    return showInputError(m_emailError, m_viewModel->validateEmail(text));
}

bool SignupView::checkPassword(const QString& text)
{
    return showInputError(m_passwordError, m_viewModel->validatePassword(text));
}

void SignupView::onStateChanged(const std::shared_ptr<SignupViewModel::ViewState>& state)
{
    if (std::dynamic_pointer_cast<SignupViewModel::SignupInProgress>(state))
        onSignupInProgress();
    else if (std::dynamic_pointer_cast<SignupViewModel::SignupSuccess>(state))
        onSignupSuccess();
    else if (const auto failure = std::dynamic_pointer_cast<SignupViewModel::SignupFailure>(state))
        onSignupFailure(failure->message);
}

void SignupView::onSignupInProgress()
{
    // Prevents a second request while one is pending. Only a failure enables the button again,
    // since success leads out of the dialog.
    m_signupButton->setEnabled(false);
}

void SignupView::onSignupSuccess()
{
    showAccountMessage(this, torvane::tr(TXT_Msg_confirm_account), QString(), [this] {
        dismiss();
        openDialog(dialogtypes::kLogin);
    });
}

void SignupView::onSignupFailure(const QString& message)
{
    m_signupButton->setEnabled(true);
    showAccountMessage(this, torvane::tr(TXT_Error_signup_failed), message);
}

} // namespace torvane
