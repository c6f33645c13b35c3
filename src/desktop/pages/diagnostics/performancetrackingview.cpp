#include "pages/diagnostics/performancetrackingview.h"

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

namespace torvane {

PerformanceTrackingView::PerformanceTrackingView(IApplicationController* controller, PageHeaderView* header,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_header(header)
    , m_tree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_viewModel(new PerformanceTrackingViewModel(controller->diagnosticsRepository()))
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
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &PerformanceTrackingView::onDisconnected);
}

PerformanceTrackingView::~PerformanceTrackingView()
{
    delete m_viewModel;
}

void PerformanceTrackingView::createLayout()
{
    setUpReadOnlyTree(m_tree, {trPadded(TXT_Counter_Description), trPadded(TXT_Value)});
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    QFrame* tableFrame = createTableFrame(this, torvane::tr(TXT_performance_counters),
                                          torvane::tr(TXT_Help_performance_tracking), m_tree);
    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame, createButtonFrame(this, {{m_exportButton}, {m_refreshButton}}));
}

void PerformanceTrackingView::createConnections()
{
    connect(m_viewModel, &PerformanceTrackingViewModel::busy, this,
            [this](bool busy) { updateState(busy, isLinkUp(m_manager, m_viewModel->isConnected())); });
    connect(m_viewModel, &PerformanceTrackingViewModel::updated, this, &PerformanceTrackingView::updateItems);
    // A read that failed is no proof that the ECU has nothing to show.
    connect(m_viewModel, &PerformanceTrackingViewModel::failed, this,
            [this] { showMessage(torvane::tr(TXT_Request_timeout_or_failure)); });
    connect(m_exportButton, &QPushButton::clicked, this, &PerformanceTrackingView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_viewModel->load(true); });
    if (m_header) {
        connect(m_header, &PageHeaderView::ecuChanged, this, [this] {
            if (isVisible())
                m_viewModel->load(true);
        });
    }
}

void PerformanceTrackingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_header)
        m_header->showEcuSelection();
    if (m_ready)
        m_viewModel->load(true);
}

void PerformanceTrackingView::showMessage(const QString& message)
{
    m_tree->setMessage(message);
    m_tree->viewport()->update();
}

void PerformanceTrackingView::updateState(bool busy, bool connected)
{
    const bool ready = !busy && connected;
    m_exportButton->setEnabled(ready);
    m_refreshButton->setEnabled(ready);
    if (busy) {
        if (m_header)
            m_header->disableEcuSelection();
        showMessage(QString());
        m_tree->clear();
    } else if (!connected) {
        // The page says so instead of showing a list it never read.
        showNotConnected(m_tree);
    } else if (m_header) {
        m_header->enableEcuSelection();
    }
}

void PerformanceTrackingView::updateItems(const PerformanceTrackingViewModel::Items& items)
{
    if (items.empty()) {
        showMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        return;
    }
    for (const auto& item : items) {
        if (item)
            createHeaderItem({item->name, item->value}, m_tree);
    }
}

void PerformanceTrackingView::exportReport()
{
    const QString fileName = askReportFileName(this);
    if (fileName.isEmpty())
        return;
    m_viewModel->exportReport(fileName, this);
}

void PerformanceTrackingView::onDisconnected()
{
    m_viewModel->discardPending();
    if (m_header)
        m_header->disableEcuSelection();
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    showNotConnected(m_tree);
}

} // namespace torvane
