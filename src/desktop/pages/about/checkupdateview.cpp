/*
 * Shows one update check from request to answer. The constructor lays out a busy bar, a hidden
 * result label and the buttons, and creates the view model; setUp, run later from the event loop,
 * connects the signals and starts the request. When the answer comes, onLoaded swaps the bar for a
 * text chosen by status and may add the download button. The view model is destroyed when the
 * dialog finishes, so code that runs later has to check for it.
 */
#include "pages/about/checkupdateview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/about/checkupdateviewmodel.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/weblinks.h"
#include "ui/widgets/button.h"

namespace torvane {

namespace {

constexpr int kContentSpacing = 12;
constexpr int kMinimumContentWidth = 420;

QPixmap logo()
{
    return QPixmap(QStringLiteral(":/image/logo-white.png"));
}

} // namespace

CheckUpdateView::CheckUpdateView(IApplicationController*, QWidget* parent)
    : Dialog(parent, true)
    , m_currentVersion(QString::fromLatin1(kAppVersion))
    , m_progressBar(new QProgressBar(this))
    , m_resultLabel(new QLabel(this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
    , m_downloadButton(createButton(torvane::tr(TXT_Go_to_downloads), this))
{
    setHeader(logo(), torvane::tr(TXT_Checking_for_updates));

    auto* frame = new QFrame(this);
    frame->setAutoFillBackground(true);
    frame->setMinimumWidth(kMinimumContentWidth);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setAlignment(Qt::AlignTop);
    frameLayout->setSizeConstraint(QLayout::SetMinimumSize);
    frameLayout->setContentsMargins(kContentSpacing, kContentSpacing, kContentSpacing, kContentSpacing);
    frameLayout->setSpacing(kContentSpacing);
    // An empty range makes the bar show activity without a percentage, as no amount of work is
    // known.
    m_progressBar->setRange(0, 0);
    frameLayout->addWidget(m_progressBar);
    // The newest version comes from the server: shown as plain text.
    m_resultLabel->setTextFormat(Qt::PlainText);
    m_resultLabel->setWordWrap(true);
    m_resultLabel->hide();
    frameLayout->addWidget(m_resultLabel);

    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    // Kept as a member because showDownloadButton adds to it after the answer.
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, buttonFrame);
    m_buttonBox->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    // Joins the box with the answer that offers it: a button box shows its
    // buttons again whenever it lays them out anew (a style change does).
    m_downloadButton->hide();
    auto* buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->addWidget(m_buttonBox);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame, 1);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    setContentWidget(content);

    // Creating it sends nothing; the request starts with check in setUp.
    m_viewModel = std::make_unique<CheckUpdateViewModel>(m_currentVersion.toStdString(), nullptr);
    // A closed dialog wants no answer: its request goes at once, even when
    // the dialog itself is kept.
    connect(this, &QDialog::finished, this, [this] { m_viewModel.reset(); });

    QTimer::singleShot(0, this, &CheckUpdateView::setUp);
}

// Defined where CheckUpdateViewModel is complete, as the unique_ptr needs to delete it.
CheckUpdateView::~CheckUpdateView() = default;

void CheckUpdateView::setUp()
{
    // The dialog may have finished before the timer fired; no request is made then.
    if (!m_viewModel)
        return;
    connect(m_viewModel.get(), &CheckUpdateViewModel::loaded, this, &CheckUpdateView::onLoaded);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_downloadButton, &QPushButton::clicked, this, [this] {
        openWebPage(WebPage::Download);
        dismiss();
    });
    m_viewModel->check();
}

void CheckUpdateView::onLoaded(const std::shared_ptr<CheckUpdateItemViewModel>& item)
{
    QString title;
    // The status is a plain int, so the default branch takes Failed and any unknown value alike.
    // It shows a general text that points to a manual check; the error in item->text isn't
    // displayed.
    switch (item->status) {
    case CheckUpdateItemViewModel::UpToDate:
        title = torvane::tr(TXT_No_updates_available);
        m_resultLabel->setText(torvane::tr(TXT_You_already_have_the_latest_version));
        break;
    case CheckUpdateItemViewModel::UpdateAvailable:
        title = torvane::tr(TXT_Update_available);
        // Both versions go in with one call: with 5.5.0 from the server and 5.4.0 running, the
        // lower marker becomes 5.5.0 and the next 5.4.0. A marker inside the server's text is not
        // replaced in turn.
        m_resultLabel->setText(torvane::tr(TXT_Latest_version_you_are_running).arg(item->text, m_currentVersion));
        showDownloadButton();
        break;
    default:
        title = torvane::tr(TXT_Update_check_failed);
        m_resultLabel->setText(torvane::tr(TXT_Update_check_failed_check_manually));
        showDownloadButton();
        break;
    }
    setHeader(logo(), title);
    m_progressBar->hide();
    m_resultLabel->show();
    // Still the same button, connected to reject; only its label changes, since nothing is left to
    // cancel.
    m_cancelButton->setText(torvane::tr(TXT_Close));
    // The answer may wrap to more lines than the progress bar took.
    adjustSize();
}

void CheckUpdateView::showDownloadButton()
{
    // The box takes the button as its child and places it by role. The show is needed to end the
    // explicit hide from the constructor.
    m_buttonBox->addButton(m_downloadButton, QDialogButtonBox::ActionRole);
    m_downloadButton->show();
}

} // namespace torvane
