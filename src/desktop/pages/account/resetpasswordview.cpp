/*
 * Asks for an e-mail address and has the view model request a password reset for it. Setup is put
 * off to init, which makes the model first because connectSignals reads the address from it. The
 * model's states come back through onStateChanged: the send button is off while a request runs and
 * on again after a failure. Success and Cancel both lead back to the login dialog, success only
 * after its message box is closed.
 */
#include "pages/account/resetpasswordview.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "pages/account/accountform.h"
#include "platform/platformhooks.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/dialogopener.h"
#include "ui/widgets/button.h"

namespace torvane {

ResetPasswordView::ResetPasswordView(QWidget* parent)
    : Dialog(parent, true)
    , m_emailEdit(new QLineEdit(this))
    , m_emailError(createErrorLabel(this))
    , m_detailsLabel(new QLabel(torvane::tr(TXT_Password_reset_details), this))
    , m_sendButton(createButton(torvane::tr(TXT_Action_send), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
{
    setAccountTitle(this, torvane::tr(TXT_Forgot_view_title));
    // The label's palette is copied, one role is changed and the copy is set back. QPalette::All
    // covers the active, inactive and disabled groups, so the grey stays the same when the window
    // loses the focus.
    QPalette palette = m_detailsLabel->palette();
    // A quieter grey than the text, still 4.5:1 or more on the window.
    palette.setBrush(QPalette::All, m_detailsLabel->foregroundRole(),
                     QBrush(appliedDarkTheme() ? QColor(0xa6, 0xa6, 0xa6) : QColor(0x59, 0x59, 0x59)));
    m_detailsLabel->setPalette(palette);
    // A long translation wraps where a small screen keeps the dialog narrow.
    m_detailsLabel->setWordWrap(true);
    m_detailsLabel->setAlignment(Qt::AlignCenter);

    QFormLayout* form = createAccountForm();
    addFieldRows(form, torvane::tr(TXT_Hint_old_email), m_emailEdit, m_emailError);
    form->addRow(m_detailsLabel);
    setAccountContent(this, form, m_sendButton, m_cancelButton, 500);

    QTimer::singleShot(0, this, &ResetPasswordView::init);
}

ResetPasswordView::~ResetPasswordView()
{
    // The watcher calls checkEmail, which needs the view model, so it is disconnected before the
    // model is released.
    unwatchFields({m_emailEdit});
    m_viewModel.reset();
}

void ResetPasswordView::init()
{
    bindViewModel();
    connectSignals();
}

void ResetPasswordView::bindViewModel()
{
    m_viewModel = ResetPasswordViewModel::create();
    connect(m_viewModel.get(), &ResetPasswordViewModel::stateChanged, this, &ResetPasswordView::onStateChanged);
}

void ResetPasswordView::connectSignals()
{
    const QString email = m_viewModel->email();
    if (!email.isEmpty())
        m_emailEdit->setText(email);
    watchField(m_emailEdit, m_emailError, [this](const QString& text) { checkEmail(text); });
    connect(m_sendButton, &QPushButton::clicked, this, [this] {
        // The text is checked at the click as well, since a prefilled address may not have been
        // through the check on leaving the field.
        const QString email = m_emailEdit->text().trimmed();
        if (checkEmail(email))
            m_viewModel->reset(email);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        dismiss();
        openDialog(dialogtypes::kLogin);
    });
}

bool ResetPasswordView::checkEmail(const QString& text)
{
    return showInputError(m_emailError, m_viewModel->validateEmail(text));
}

void ResetPasswordView::onStateChanged(const std::shared_ptr<ResetPasswordViewModel::ViewState>& state)
{
    if (std::dynamic_pointer_cast<ResetPasswordViewModel::InProgress>(state))
        onInProgress();
    else if (std::dynamic_pointer_cast<ResetPasswordViewModel::Success>(state))
        onSuccess();
    else if (const auto failure = std::dynamic_pointer_cast<ResetPasswordViewModel::Failure>(state))
        onFailure(failure->message);
}

void ResetPasswordView::onInProgress()
{
    m_sendButton->setEnabled(false);
}

void ResetPasswordView::onSuccess()
{
    // The send button is left disabled here, so the request cannot be repeated while the box is
    // up.
    showAccountMessage(this, torvane::tr(TXT_Change_password_email), QString(), [this] {
        dismiss();
        openDialog(dialogtypes::kLogin);
    });
}

void ResetPasswordView::onFailure(const QString& message)
{
    m_sendButton->setEnabled(true);
    // Unlike the login dialog, this one opens the box even when the message is empty, with the
    // heading alone.
    showAccountMessage(this, torvane::tr(TXT_Error_operation_failed), message);
}

} // namespace torvane
