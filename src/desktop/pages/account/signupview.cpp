#include "pages/account/signupview.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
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
    const QString title = torvane::tr(TXT_Signup_view_title);
    setWindowTitle(title);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), title);
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    QFormLayout* form = createAccountForm();
    addSpacerRow(form);
    form->addRow(torvane::tr(TXT_Hint_old_email) + QLatin1Char(':'), m_emailEdit);
    form->addRow(m_emailError);
    addSpacerRow(form);
    form->addRow(torvane::tr(TXT_Hint_old_password) + QLatin1Char(':'), m_passwordEdit);
    form->addRow(m_passwordError);
    setAccountContent(this, form, m_signupButton, m_cancelButton, 500);

    QTimer::singleShot(0, this, &SignupView::init);
}

SignupView::~SignupView()
{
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
    connect(m_emailEdit, &QLineEdit::editingFinished, this, [this] { checkEmail(m_emailEdit->text().trimmed()); });
    connect(m_emailEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            m_emailError->setText(QString());
    });
    connect(m_passwordEdit, &QLineEdit::editingFinished, this,
            [this] { checkPassword(m_passwordEdit->text().trimmed()); });
    connect(m_passwordEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            m_passwordError->setText(QString());
    });
    connect(m_signupButton, &QPushButton::clicked, this, [this] {
        const QString email = m_emailEdit->text().trimmed();
        const QString password = m_passwordEdit->text().trimmed();
        if (checkEmail(email) && checkPassword(password))
            m_viewModel->signup(email, password);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &SignupView::dismiss);
}

bool SignupView::checkEmail(const QString& text)
{
    const QString message = m_viewModel->validateEmail(text);
    m_emailError->setText(message);
    return message.isEmpty();
}

bool SignupView::checkPassword(const QString& text)
{
    const QString message = m_viewModel->validatePassword(text);
    m_passwordError->setText(message);
    return message.isEmpty();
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
