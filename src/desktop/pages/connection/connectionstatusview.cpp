/*
 * Shows a connection attempt as it runs: a list of timed messages, a progress bar, and a Cancel
 * and a Close button. The constructor builds the widgets and defers init to the event loop; init
 * connects the signals and then starts the attempt. From there the view model drives the dialog
 * through onStateChanged, where Connecting switches the buttons to busy, Updated moves the bar and
 * may add a row, and Idle ends the attempt. Success closes the dialog after a short delay, while
 * failure or cancelling leaves it open for reading.
 */
#include "pages/connection/connectionstatusview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/statuscolors.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"

namespace torvane {

namespace {

// Long enough for the full bar and the last message to be seen before the dialog closes itself.
constexpr int kCloseAfterSuccessMs = 1000;

// The spaces pad the title on both sides within its header section. The lookup is qualified with
// the namespace because inside a QObject class a plain tr would find Qt's own function.
QString columnTitle(int id)
{
    return QLatin1Char(' ') + torvane::tr(id) + QLatin1Char(' ');
}

} // namespace

// The view model gets no QObject parent, so the unique pointer is its only owner and the
// destructor can decide when it goes.
ConnectionStatusView::ConnectionStatusView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, false)
    , m_tree(new CTreeWidget(this))
    , m_progressBar(new QProgressBar(this))
    , m_closeButton(createButton(torvane::tr(TXT_Close), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
    , m_viewModel(std::make_unique<ConnectionStatusViewModel>(controller->obd(), controller->connectivityManager(),
                                                              controller->connectionOptions(), nullptr))
{
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), torvane::tr(TXT_Connection_Status));

    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({columnTitle(TXT_Time), columnTitle(TXT_Connection_status_message)});
    m_tree->setRootIsDecorated(false);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setFrameShape(QFrame::NoFrame);

    m_progressBar->setRange(0, 100);

    // Both buttons stay disabled until the first state arrives, because before init runs neither
    // has a click connected.
    m_closeButton->setEnabled(false);
    m_cancelButton->setEnabled(false);

    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    auto* buttonBox = new QDialogButtonBox(this);
    // Both buttons have the reject role, but they act differently: init connects each one's click
    // separately instead of using the box's rejected signal.
    buttonBox->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    buttonBox->addButton(m_closeButton, QDialogButtonBox::RejectRole);
    auto* buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->addWidget(buttonBox);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree);
    layout->addWidget(m_progressBar);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    setContentWidget(content);

    // Runs once control is back in the event loop, after construction has finished. With this as
    // the context object, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &ConnectionStatusView::init);
}

ConnectionStatusView::~ConnectionStatusView()
{
    // Gone before the widgets: its timers stop and the attempt's end (the
    // pool task runs on) reaches no part of the dialog.
    m_viewModel.reset();
}

// Scales the tree's own hint to leave room for long messages; fractions are cut off. A tree hint
// of 256 by 192 gives 588 by 345.
QSize ConnectionStatusView::sizeHint() const
{
    const QSize tree = m_tree->sizeHint();
    return {static_cast<int>(tree.width() * 2.3), static_cast<int>(tree.height() * 1.8)};
}

void ConnectionStatusView::init()
{
    if (!m_viewModel)
        return;
    // Connected before the attempt starts, so that its first state is not missed. Cancel only asks
    // the view model to stop; the dialog stays open and Close becomes available when Idle arrives.
    connect(m_viewModel.get(), &ConnectionStatusViewModel::stateChanged, this, &ConnectionStatusView::onStateChanged);
    connect(m_cancelButton, &QPushButton::clicked, m_viewModel.get(), &ConnectionStatusViewModel::cancel);
    connect(m_closeButton, &QPushButton::clicked, this, &Dialog::dismiss);
    m_viewModel->connect();
}

// The state's dynamic type selects the branch, and a type not handled here changes nothing. An
// Updated state without an item moves the bar but adds no row.
void ConnectionStatusView::onStateChanged(const std::shared_ptr<ConnectionStatusViewModel::ViewState>& state)
{
    using ViewModel = ConnectionStatusViewModel;
    if (dynamic_cast<const ViewModel::Connecting*>(state.get())) {
        setBusy(true);
    } else if (const auto* updated = dynamic_cast<const ViewModel::Updated*>(state.get())) {
        // Values past 100 leave the bar where it was.
        m_progressBar->setValue(updated->progress);
        if (updated->item) {
            QTreeWidgetItem* row =
                createHeaderItem({updated->item->time.toString(Qt::TextDate), updated->item->text}, nullptr);
            if (updated->item->failure) {
                // Why it failed: the message box's warning icon and colour.
                row->setIcon(1, style()->standardIcon(QStyle::SP_MessageBoxWarning));
                row->setForeground(1, failureColor(appliedDarkTheme()));
            }
            // The row was made without a parent; from here the tree owns it and deletes it.
            m_tree->addTopLevelItem(row);
        }
    } else if (const auto* idle = dynamic_cast<const ViewModel::Idle*>(state.get())) {
        setBusy(false);
        if (idle->connected) {
            m_progressBar->setValue(100);
            // Close is already enabled, so the user may dismiss the dialog during the delay. The
            // timer is tied to this object and does not fire once it is destroyed.
            QTimer::singleShot(kCloseAfterSuccessMs, this, [this] { close(); });
        } else if (idle->failed) {
            showFailedBar();
        }
        // Cancelled: the bar stays where the attempt stopped.
    }
}

// Capping at 99 changes only a full bar: 100 becomes 99, while 40 stays 40.
void ConnectionStatusView::showFailedBar()
{
    // A full bar would read as success: it keeps the step reached, in the
    // failure colour.
    m_progressBar->setValue(std::min(m_progressBar->value(), 99));
    QPalette palette = m_progressBar->palette();
    const QColor failure = failureColor(false);
    // Set for both colour groups so that the bar keeps the failure colour when the window loses
    // focus.
    palette.setColor(QPalette::Active, QPalette::Highlight, failure);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, failure);
    m_progressBar->setPalette(palette);
    // Replaces the percentage text on the bar with the failure message.
    m_progressBar->setFormat(torvane::tr(TXT_Failed_to_connect));
}

// Exactly one of the two buttons is enabled after this call: Cancel during an attempt, Close once
// it has ended.
void ConnectionStatusView::setBusy(bool busy)
{
    m_closeButton->setEnabled(!busy);
    m_cancelButton->setEnabled(busy);
}

} // namespace torvane
