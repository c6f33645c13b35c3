#include "pages/diagnostics/readinessmonitorview.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>

#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/readonlytree.h"
#include "ui/widgets/resultcell.h"

namespace torvane {

ReadinessMonitorView::ReadinessMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent)
    : PageView(controller, header, parent)
    , m_tree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_viewModel(std::make_unique<ReadinessMonitorViewModel>(controller->diagnosticsRepository()))
{
}

ReadinessMonitorView::~ReadinessMonitorView() = default;

void ReadinessMonitorView::createLayout()
{
    setUpReadOnlyTree(m_tree, {trPadded(TXT_Monitor_description), trPadded(TXT_Status_since_DTC_cleared),
                               trPadded(TXT_Status_this_cycle)});
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    QFrame* tableFrame =
        createTableFrame(this, torvane::tr(TXT_Readiness_Monitors), torvane::tr(TXT_Help_readiness_monitors), m_tree);
    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame, createButtonFrame(this, {{m_exportButton}, {m_refreshButton}}));
}

void ReadinessMonitorView::createConnections()
{
    connect(m_viewModel.get(), &ReadinessMonitorViewModel::busy, this,
            [this](bool busy) { updateState(busy, linkUp(m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &ReadinessMonitorViewModel::updated, this, &ReadinessMonitorView::updateItems);
    connect(m_viewModel.get(), &ReadinessMonitorViewModel::failed, this, &ReadinessMonitorView::showFailure);
    connect(m_exportButton, &QPushButton::clicked, this, &ReadinessMonitorView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, &ReadinessMonitorView::load);
}

void ReadinessMonitorView::load()
{
    m_viewModel->load(true);
}

void ReadinessMonitorView::showMessage(const QString& message)
{
    m_tree->setMessage(message);
    m_tree->viewport()->update();
}

void ReadinessMonitorView::updateState(bool busy, bool connected)
{
    if (!busy && connected) {
        m_exportButton->setEnabled(true);
        m_refreshButton->setEnabled(true);
        setEcuChoiceEnabled(true);
        return;
    }
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    if (busy) {
        setEcuChoiceEnabled(false);
        showMessage(QString());
        m_tree->clear();
        return;
    }
    // Not connected: the page says so instead of showing a list it never read.
    showNotConnected(m_tree);
}

void ReadinessMonitorView::updateItems(const ReadinessMonitorViewModel::Items& items)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        QTreeWidgetItem* row = createHeaderItem({item->name}, nullptr);
        m_tree->addTopLevelItem(row);
        if (item->supported) {
            setResultCell(row, 1, item->sinceResetStatus, item->sinceResetIcon);
            setResultCell(row, 2, item->thisCycleStatus, item->thisCycleIcon);
        } else {
            row->setFlags(Qt::NoItemFlags);
            const QString tip = torvane::tr(TXT_Not_supported_by_the_ECU);
            for (int column = 0; column < 3; ++column)
                row->setToolTip(column, tip);
        }
    }
}

void ReadinessMonitorView::showFailure()
{
    // A list that could not be read is no proof that the monitors are ready.
    showMessage(torvane::tr(TXT_Request_timeout_or_failure));
}

void ReadinessMonitorView::exportReport()
{
    const QString fileName = askReportFileName(this);
    if (fileName.isEmpty())
        return;
    m_viewModel->exportReport(fileName, this);
}

void ReadinessMonitorView::onDisconnected()
{
    m_viewModel->discardPending();
    setEcuChoiceEnabled(false);
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    showNotConnected(m_tree);
}

} // namespace torvane
