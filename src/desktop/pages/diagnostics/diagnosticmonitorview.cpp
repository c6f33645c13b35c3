#include "pages/diagnostics/diagnosticmonitorview.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/util/linkstate.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/readonlytree.h"
#include "ui/widgets/resultcell.h"

namespace torvane {

DiagnosticMonitorView::DiagnosticMonitorView(IApplicationController* controller, PageHeaderView* header,
                                             QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_tree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_viewModel(new DiagnosticMonitorViewModel(controller->diagnosticsRepository()))
{
    QTimer::singleShot(0, this, [this] {
        createLayout();
        createConnections();
        m_ready = true;
        // Shown before the wiring existed: that load reached nobody.
        if (isVisible())
            m_viewModel->load(true);
    });
    m_manager = controller->connectivityManager();
    if (m_manager)
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &DiagnosticMonitorView::onDisconnected);
}

DiagnosticMonitorView::~DiagnosticMonitorView()
{
    delete m_viewModel;
}

void DiagnosticMonitorView::createLayout()
{
    setUpReadOnlyTree(m_tree, {trPadded(TXT_Monitor_description), trPadded(TXT_Value), trPadded(TXT_Minimum),
                               trPadded(TXT_Maximum), trPadded(TXT_Result)});
    m_tree->setRootIsDecorated(true);
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < 5; ++i)
        header->setSectionResizeMode(i, QHeaderView::ResizeToContents);

    QFrame* tableFrame =
        createTableFrame(this, torvane::tr(TXT_Diagnostic_Monitors), torvane::tr(TXT_Help_onboard_monitoring), m_tree);
    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame, createButtonFrame(this, {{m_exportButton}, {m_refreshButton}}));
}

void DiagnosticMonitorView::createConnections()
{
    connect(m_viewModel, &DiagnosticMonitorViewModel::busy, this,
            [this](bool busy) { updateState(busy, isLinkUp(m_manager, m_viewModel->isConnected())); });
    connect(m_viewModel, &DiagnosticMonitorViewModel::updated, this, &DiagnosticMonitorView::updateItems);
    // A read that failed is no proof that the ECU has nothing to show.
    connect(m_viewModel, &DiagnosticMonitorViewModel::failed, this,
            [this] { showMessage(torvane::tr(TXT_Request_timeout_or_failure)); });
    connect(m_exportButton, &QPushButton::clicked, this, &DiagnosticMonitorView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_viewModel->load(true); });
    if (m_header) {
        connect(m_header, &PageHeaderView::ecuChanged, this, [this] {
            if (isVisible())
                m_viewModel->load(true);
        });
    }
}

void DiagnosticMonitorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_header)
        m_header->showEcuSelection();
    if (m_ready)
        m_viewModel->load(true);
}

void DiagnosticMonitorView::showMessage(const QString& message)
{
    m_tree->setMessage(message);
    m_tree->viewport()->update();
}

void DiagnosticMonitorView::updateState(bool busy, bool connected)
{
    if (!busy && connected) {
        m_exportButton->setEnabled(true);
        m_refreshButton->setEnabled(true);
        if (m_header)
            m_header->enableEcuSelection();
        return;
    }
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    if (busy) {
        if (m_header)
            m_header->disableEcuSelection();
        showMessage(QString());
        m_tree->clear();
        return;
    }
    // Not connected: the page says so instead of showing a list it never read.
    showNotConnected(m_tree);
}

void DiagnosticMonitorView::updateItems(const DiagnosticMonitorViewModel::Items& items)
{
    if (items.empty()) {
        showMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        return;
    }
    for (const auto& monitor : items) {
        if (!monitor)
            continue;
        QTreeWidgetItem* monitorRow = createHeaderItem({monitor->name}, nullptr);
        m_tree->addTopLevelItem(monitorRow);
        for (const auto& test : monitor->items) {
            if (!test)
                continue;
            QTreeWidgetItem* testRow =
                createHeaderItem({test->test, test->value, test->minimum, test->maximum}, nullptr);
            monitorRow->addChild(testRow);
            setResultCell(testRow, 4, test->status, test->icon);
        }
    }
    m_tree->expandAll();
}

void DiagnosticMonitorView::exportReport()
{
    const QString fileName = askReportFileName(this);
    if (fileName.isEmpty())
        return;
    m_viewModel->exportReport(fileName, this);
}

void DiagnosticMonitorView::onDisconnected()
{
    m_viewModel->discardPending();
    if (m_header)
        m_header->disableEcuSelection();
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    showNotConnected(m_tree);
}

} // namespace torvane
