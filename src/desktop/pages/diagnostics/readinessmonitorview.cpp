/*
 * Lists readiness monitors with two status cells each, filled from a ReadinessMonitorViewModel.
 * load() starts the read, updateItems turns the delivered items into rows, and a NameColumnFitter
 * then shares out the column widths. The fitter is made in setUpColumns, which therefore has to
 * run before the first updateItems.
 */
#include "pages/diagnostics/readinessmonitorview.h"

#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/namecolumnfitter.h"
#include "ui/widgets/resultcell.h"

namespace torvane {

ReadinessMonitorView::ReadinessMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent)
    : TablePageView(controller, header, parent, TXT_Readiness_Monitors, TXT_Help_readiness_monitors)
    , m_viewModel(std::make_unique<ReadinessMonitorViewModel>(controller->diagnosticsRepository()))
{
}

ReadinessMonitorView::~ReadinessMonitorView() = default;

void ReadinessMonitorView::setUpColumns()
{
    setColumns(
        {trPadded(TXT_Monitor_description), trPadded(TXT_Status_since_DTC_cleared), trPadded(TXT_Status_this_cycle)});
    // Short of room (a failed read's long text in every this-cycle cell, a
    // small window), the statuses give way, not the monitors' names.
    m_columnFitter = new NameColumnFitter(tree());
}

void ReadinessMonitorView::createPageConnections()
{
    connect(m_viewModel.get(), &ReadinessMonitorViewModel::busy, this, &ReadinessMonitorView::showState);
    connect(m_viewModel.get(), &ReadinessMonitorViewModel::updated, this, &ReadinessMonitorView::updateItems);
    // A list that could not be read is no proof that the monitors are ready.
    connect(m_viewModel.get(), &ReadinessMonitorViewModel::failed, this, &ReadinessMonitorView::showFailure);
}

void ReadinessMonitorView::load()
{
    // Always a refresh, so both lists come from the same new read.
    m_viewModel->load(true);
}

bool ReadinessMonitorView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void ReadinessMonitorView::discardPending()
{
    m_viewModel->discardPending();
}

void ReadinessMonitorView::exportTo(const QString& fileName)
{
    m_viewModel->exportReport(fileName, this);
}

// Shows no message for an empty list, unlike the counters page: the view model already flags an
// empty since-reset list as a failure.
void ReadinessMonitorView::updateItems(const ReadinessMonitorViewModel::Items& items)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        QTreeWidgetItem* row = createHeaderItem({item->name}, nullptr);
        // From here on the tree owns the row, which was created without a parent.
        tree()->addTopLevelItem(row);
        if (item->supported) {
            setResultCell(row, SinceResetColumn, item->sinceResetStatus, item->sinceResetIcon);
            setResultCell(row, ThisCycleColumn, item->thisCycleStatus, item->thisCycleIcon);
        } else {
            // Without flags the row is neither enabled nor selectable, so it is drawn greyed. Its
            // two status cells stay empty, and the tooltip on all three columns gives the reason
            // wherever the pointer rests.
            row->setFlags(Qt::NoItemFlags);
            const QString tip = torvane::tr(TXT_Not_supported_by_the_ECU);
            for (int column = 0; column < ColumnCount; ++column)
                row->setToolTip(column, tip);
        }
    }
    // Once, after the last row, so that the widths are worked out from all the new texts.
    m_columnFitter->fit();
}

} // namespace torvane
