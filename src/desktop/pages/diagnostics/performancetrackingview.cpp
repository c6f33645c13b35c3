/*
 * Shows counters as rows of a name and a value in the table it gets from TablePageView. load()
 * starts a read in the PerformanceTrackingViewModel, whose busy, updated and failed signals lead
 * back to showState, updateItems and showFailure. The other overrides pass their call straight to
 * the view model, so the page holds no data besides its rows.
 */
#include "pages/diagnostics/performancetrackingview.h"

#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"

namespace torvane {

PerformanceTrackingView::PerformanceTrackingView(IApplicationController* controller, PageHeaderView* header,
                                                 QWidget* parent)
    : TablePageView(controller, header, parent, TXT_performance_counters, TXT_Help_performance_tracking)
    , m_viewModel(std::make_unique<PerformanceTrackingViewModel>(controller->diagnosticsRepository()))
{
}

PerformanceTrackingView::~PerformanceTrackingView() = default;

void PerformanceTrackingView::setUpColumns()
{
    setColumns({trPadded(TXT_Counter_Description), trPadded(TXT_Value)});
}

void PerformanceTrackingView::createPageConnections()
{
    connect(m_viewModel.get(), &PerformanceTrackingViewModel::busy, this, &PerformanceTrackingView::showState);
    connect(m_viewModel.get(), &PerformanceTrackingViewModel::updated, this, &PerformanceTrackingView::updateItems);
    connect(m_viewModel.get(), &PerformanceTrackingViewModel::failed, this, &PerformanceTrackingView::showFailure);
}

void PerformanceTrackingView::load()
{
    // Always true: there is no selector here whose choice could be answered from an earlier read.
    m_viewModel->load(true);
}

bool PerformanceTrackingView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void PerformanceTrackingView::discardPending()
{
    m_viewModel->discardPending();
}

void PerformanceTrackingView::exportTo(const QString& fileName)
{
    m_viewModel->exportReport(fileName, this);
}

void PerformanceTrackingView::updateItems(const PerformanceTrackingViewModel::Items& items)
{
    // An empty list means the ECU answered without counters. The view model flags an empty list as
    // a failure when the read itself failed, so the two cases are told apart.
    if (items.empty()) {
        showMessage(torvane::tr(TXT_Not_supported_by_the_ECU));
        return;
    }
    for (const auto& item : items) {
        if (item)
            createHeaderItem({item->name, item->value}, tree());
    }
}

} // namespace torvane
