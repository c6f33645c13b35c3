/*
 * Fills a two-level tree with monitors and their tests. The overrides pass the page's requests on
 * to the view model, whose signals come back to showState, updateItems and showFailure.
 * setUpColumns has to run before the first updateItems, because it creates the column fitter used
 * there.
 */
#include "pages/diagnostics/diagnosticmonitorview.h"

#include "pages/diagnostics/testresultcolumn.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/namecolumnfitter.h"
#include "ui/widgets/resultcell.h"

namespace torvane {

DiagnosticMonitorView::DiagnosticMonitorView(IApplicationController* controller, PageHeaderView* header,
                                             QWidget* parent)
    : TablePageView(controller, header, parent, TXT_Diagnostic_Monitors, TXT_Help_onboard_monitoring)
    , m_viewModel(std::make_unique<DiagnosticMonitorViewModel>(controller->diagnosticsRepository()))
{
}

DiagnosticMonitorView::~DiagnosticMonitorView() = default;

void DiagnosticMonitorView::setUpColumns()
{
    setColumns(testResultColumnLabels());
    // The tests hang under their monitor.
    tree()->setRootIsDecorated(true);
    // Short of room (a small window, long names in Polish or German), the
    // values and limits give way, not the names of the monitors and tests.
    m_columnFitter = new NameColumnFitter(tree());
}

void DiagnosticMonitorView::createPageConnections()
{
    connect(m_viewModel.get(), &DiagnosticMonitorViewModel::busy, this, &DiagnosticMonitorView::showState);
    connect(m_viewModel.get(), &DiagnosticMonitorViewModel::updated, this, &DiagnosticMonitorView::updateItems);
    connect(m_viewModel.get(), &DiagnosticMonitorViewModel::failed, this, &DiagnosticMonitorView::showFailure);
}

void DiagnosticMonitorView::load()
{
    m_viewModel->load(true);
}

bool DiagnosticMonitorView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void DiagnosticMonitorView::discardPending()
{
    m_viewModel->discardPending();
}

void DiagnosticMonitorView::exportTo(const QString& fileName)
{
    // This page is handed over as the parent for the warning shown when the export fails.
    m_viewModel->exportReport(fileName, this);
}

void DiagnosticMonitorView::updateItems(const DiagnosticMonitorViewModel::Items& items)
{
    // A read that failed altogether can also arrive as an empty list. The view model emits
    // failed() after updated(), so showFailure runs after this message.
    if (items.empty()) {
        showMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        return;
    }
    for (const auto& monitor : items) {
        if (!monitor)
            continue;
        // Only the first column is filled, since values and limits belong to the tests. A monitor
        // with three tests gives four rows.
        QTreeWidgetItem* monitorRow = createHeaderItem({monitor->name}, nullptr);
        tree()->addTopLevelItem(monitorRow);
        for (const auto& test : monitor->items) {
            if (!test)
                continue;
            QTreeWidgetItem* testRow =
                createHeaderItem({test->test, test->value, test->minimum, test->maximum}, nullptr);
            monitorRow->addChild(testRow);
            setResultCell(testRow, ResultColumn, test->status, test->icon);
        }
    }
    // Done once, after the loop: expandAll opens the rows that are in the tree when it is called,
    // and the fitter then works on the complete content.
    tree()->expandAll();
    m_columnFitter->fit();
}

} // namespace torvane
