#include "pages/troubleshoot/datalogview.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/troubleshoot/datalogtableviewmodel.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/notconnected.h"
#include "ui/util/savefile.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreeview.h"
#include "ui/widgets/headerview.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

namespace {

// How often the log is read again while the page is in view and connected.
constexpr int kFollowMs = 1000;

} // namespace

DataLogView::DataLogView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : PageView(context, header, parent, EcuChoice::Hidden)
    , m_table(new CTreeView(this))
    , m_rows(std::make_unique<DataLogTableViewModel>(nullptr))
    , m_export(createButton(torvane::tr(TXT_Export), this))
    , m_refresh(createButton(torvane::tr(TXT_Refresh), this))
    , m_clear(createButton(torvane::tr(TXT_Clear), this))
    , m_viewModel(std::make_unique<DataLogViewModel>(context->dongleRepository()))
    , m_follow(new QTimer(this))
{
    m_follow->setInterval(kFollowMs);
}

DataLogView::~DataLogView() = default;

void DataLogView::createLayout()
{
    m_table->setHeader(new HeaderView(m_table));
    m_table->setModel(m_rows.get());
    // A header made after the page was first shown stays hidden unless told.
    m_table->header()->show();
    m_table->setRootIsDecorated(false);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setUniformRowHeights(true);
    QHeaderView* header = m_table->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(DataLogTableViewModel::TimeColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(DataLogTableViewModel::DirectionColumn, QHeaderView::ResizeToContents);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setFrameShape(QFrame::NoFrame);

    auto* tableFrame = new QFrame(this);
    tableFrame->setProperty("class", QStringLiteral("TableFrame"));
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(torvane::tr(TXT_Data_Log), tableFrame);
    title->setProperty("class", QStringLiteral("TableLabel"));
    titleRow->addWidget(title, 1);
    auto* help = new HelpWidget(torvane::tr(TXT_Help_data_log), tableFrame);
    help->setProperty("class", QStringLiteral("TableLabel"));
    titleRow->addWidget(help);
    auto* tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    tableLayout->addLayout(titleRow);
    tableLayout->addWidget(m_table, 1);

    m_export->setEnabled(false);
    m_refresh->setEnabled(false);
    m_clear->setEnabled(false);
    m_export->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    auto* buttonFrame = new QFrame(this);
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    auto* buttonBox = new QDialogButtonBox(Qt::Horizontal, buttonFrame);
    buttonBox->addButton(m_export, QDialogButtonBox::ActionRole);
    buttonBox->addButton(m_refresh, QDialogButtonBox::ActionRole);
    buttonBox->addButton(m_clear, QDialogButtonBox::ResetRole);
    auto* buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->addWidget(buttonBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tableFrame, 1);
    layout->addWidget(buttonFrame);
    if (!linkUp(m_viewModel->isConnected()))
        m_table->setMessage(notConnectedMessage());
}

void DataLogView::createConnections()
{
    connect(m_viewModel.get(), &DataLogViewModel::busy, this,
            [this](bool busy) { setBusy(busy, linkUp(m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &DataLogViewModel::updated, this, &DataLogView::onUpdated);
    connect(m_export, &QPushButton::clicked, this, &DataLogView::save);
    connect(m_refresh, &QPushButton::clicked, m_viewModel.get(), &DataLogViewModel::refresh);
    connect(m_clear, &QPushButton::clicked, m_viewModel.get(), &DataLogViewModel::clear);
    connect(m_follow, &QTimer::timeout, this, &DataLogView::followLog);
}

void DataLogView::load()
{
    m_viewModel->refresh();
    updateFollowing();
}

void DataLogView::hideEvent(QHideEvent* event)
{
    PageView::hideEvent(event);
    updateFollowing();
}

void DataLogView::updateFollowing()
{
    // New traffic comes only while an adapter is connected, and reading it
    // only matters while the page is in view.
    if (isVisible() && linkUp(m_viewModel->isConnected()))
        m_follow->start();
    else
        m_follow->stop();
}

void DataLogView::setBusy(bool busy, bool connected)
{
    if (busy || !connected)
        m_refresh->setEnabled(false);
    if (busy) {
        m_export->setEnabled(false);
        m_clear->setEnabled(false);
        return;
    }
    if (connected)
        m_refresh->setEnabled(true);
    if (m_rows->rowCount() > 0) {
        m_export->setEnabled(true);
        m_clear->setEnabled(true);
    }
    // An empty log with no adapter to fill it: say so, and what to do.
    m_table->setMessage(!connected && m_rows->rowCount() == 0 ? notConnectedMessage() : QString());
}

void DataLogView::followLog()
{
    // A pass with nothing new leaves the page as it is; new rows may be the
    // first ones, which Export and Clear wait for.
    if (m_viewModel->follow())
        setBusy(false, linkUp(m_viewModel->isConnected()));
}

void DataLogView::onUpdated(const DataLogViewModel::Items& added, int dropped)
{
    if (added.isEmpty() && dropped == 0)
        return;
    QScrollBar* bar = m_table->verticalScrollBar();
    const int before = m_rows->rowCount();
    // The newest row is what a user of this page looks for: in view on the
    // first fill and kept in view while the user is at the bottom. A user who
    // scrolled up to read keeps the place.
    const bool follow = before == 0 || bar->value() >= bar->maximum();
    const int place = bar->value();
    // Rows already shown stay: the ones that left the log go from the top,
    // the new ones come below. A full log is 10,000 rows: a pass at its cap
    // changes the rows' data in place and the columns fit the widest row the
    // table model has seen, so the pass costs its new rows and a repaint of
    // the rows in view, neither a layout nor a measuring of every row.
    m_rows->update(added, dropped);
    if (follow)
        m_table->scrollToBottom();
    else
        bar->setValue(place);
}

void DataLogView::save()
{
    SaveFileQuestion question;
    question.caption = torvane::tr(TXT_Export);
    question.directory = QDir::homePath();
    question.filter = torvane::tr(TXT_Text_files) + QStringLiteral(" (*.txt)");
    question.suffix = QStringLiteral("txt");
    const QString path = askSaveFileName(this, question);
    if (path.isEmpty())
        return;
    // Read again now: the file holds what was logged up to this moment.
    const QByteArray bytes = (m_viewModel->exportText() + QLatin1Char('\n')).toUtf8();
    QString error;
    const bool saved = writeFileAtomically(
        path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); }, &error);
    if (!saved)
        showSaveFailure(this, path, error);
}

void DataLogView::onConnected()
{
    if (isVisible())
        m_viewModel->refresh();
    updateFollowing();
}

void DataLogView::onDisconnected()
{
    m_viewModel->refresh();
    updateFollowing();
}

} // namespace torvane
