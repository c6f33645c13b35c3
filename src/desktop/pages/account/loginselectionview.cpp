/*
 * Lays out the sign-in choices as a column of buttons over a strip with the dismiss button, and
 * hands each choice on to another dialog. The constructor builds the widgets and leaves the
 * connections to a zero timer, so clicks take effect from the first turn of the event loop. The
 * four sign-in buttons share one lambda, which takes the dialog type and, for Google and Apple,
 * the provider to start in the web dialog.
 */
#include "pages/account/loginselectionview.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "pages/account/accountform.h"
#include "pages/account/webloginbutton.h"
#include "pages/account/webloginview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/fonts.h"
#include "ui/util/dialogopener.h"
#include "ui/widgets/button.h"

namespace torvane {

LoginSelectionView::LoginSelectionView(QWidget* parent)
    : Dialog(parent, true)
    , m_loginButton(createButton(torvane::tr(TXT_Action_log_in), this))
    , m_signupButton(createButton(torvane::tr(TXT_Action_sign_up), this))
    , m_appleButton(new WebLoginButton(torvane::tr(TXT_Continue_with_Apple), this))
    , m_googleButton(new WebLoginButton(torvane::tr(TXT_Continue_with_Google), this))
    , m_dismissButton(createButton(torvane::tr(TXT_Skip), this))
{
    setWindowTitle(QCoreApplication::applicationName());
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), torvane::tr(TXT_Login_selection_title));
    m_loginButton->setProperty("class", QStringLiteral("Login"));
    m_loginButton->setDefault(true);
    m_signupButton->setProperty("class", QStringLiteral("Signup"));
    m_googleButton->setProperty("class", QStringLiteral("WebLogin"));
    m_googleButton->setLogo(QPixmap(QStringLiteral(":/image/btn_google.png")));
    m_appleButton->setProperty("class", QStringLiteral("WebLogin"));
    m_appleButton->setLogo(QPixmap(QStringLiteral(":/image/btn_apple.png")));

    auto* accountRow = new QHBoxLayout();
    accountRow->addWidget(m_loginButton);
    accountRow->addWidget(m_signupButton);
    auto* separatorRow = new QHBoxLayout();
    separatorRow->setAlignment(Qt::AlignCenter);
    separatorRow->addWidget(new QLabel(torvane::tr(TXT_Or).toUpper(), this));

    auto* columnFrame = new QFrame(this);
    auto* column = new QVBoxLayout(columnFrame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignCenter);
    column->addSpacing(12);
    column->addLayout(accountRow);
    column->addLayout(separatorRow);
    column->addWidget(m_googleButton);
    column->addSpacing(12);
    column->addWidget(m_appleButton);
    column->addSpacing(24);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->addButton(m_dismissButton, QDialogButtonBox::RejectRole);
    // There is no form and no accept button here, so the body is installed directly instead of
    // through setAccountContent.
    setAccountBody(this, columnFrame, buttons);
    // At least 200 wide, and wide enough for the header's title (the longer
    // translations of it would be cut otherwise).
    const QPixmap logo(QStringLiteral(":/image/logo-white.png"));
    // The title is measured in capitals, and deviceIndependentSize gives the logo's width in
    // layout units rather than raw pixels. With a title of 180 and a logo of 40, the sum is 180 +
    // 40 + 96 = 316, which wins over 200.
    const int headerWidth =
        QFontMetrics(titleFont()).horizontalAdvance(torvane::tr(TXT_Login_selection_title).toUpper()) +
        logo.deviceIndependentSize().toSize().width() + 4 * 24;
    setMinimumWidth(std::max(200, headerWidth));

    QTimer::singleShot(0, this, &LoginSelectionView::connectSignals);
}

LoginSelectionView::~LoginSelectionView() = default;

// Changes the text alone; the button dismisses the dialog under either label.
void LoginSelectionView::showCancelButton()
{
    m_dismissButton->setText(torvane::tr(TXT_Cancel));
}

void LoginSelectionView::connectSignals()
{
    // A provider of -1 means that none is to be started: Log in and Sign up pass it. Each
    // connection captures the lambda by value, since it must outlive this function.
    const auto choose = [this](int type, int provider) {
        dismiss();
        QDialog* dialog = openDialog(type);
        // qobject_cast gives null for a null dialog or one of another class, and start is then
        // skipped.
        if (provider >= 0) {
            if (auto* web = qobject_cast<WebLoginView*>(dialog))
                web->start(provider);
        }
    };
    connect(m_loginButton, &QPushButton::clicked, this, [choose] { choose(dialogtypes::kLogin, -1); });
    connect(m_signupButton, &QPushButton::clicked, this, [choose] { choose(dialogtypes::kSignup, -1); });
    connect(m_googleButton, &QPushButton::clicked, this,
            [choose] { choose(dialogtypes::kWebLogin, WebLoginView::kGoogle); });
    connect(m_appleButton, &QPushButton::clicked, this,
            [choose] { choose(dialogtypes::kWebLogin, WebLoginView::kApple); });
    connect(m_dismissButton, &QPushButton::clicked, this, &LoginSelectionView::dismiss);
}

} // namespace torvane
