#pragma once

#include <memory>

#include "pages/diagnostics/performancetrackingviewmodel.h"
#include "ui/widgets/tablepageview.h"

namespace torvane {

class IApplicationController;
class PageHeaderView;

// The in-use performance counters (service 09) of the ECU chosen in the
// header, one row each, with Export and Refresh. Every showing, Refresh and
// visible ECU change reads them from the car again.
class PerformanceTrackingView : public TablePageView {
    Q_OBJECT
public:
    PerformanceTrackingView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~PerformanceTrackingView() override;

private:
    void setUpColumns() override;
    void createPageConnections() override;
    void load() override;
    bool libraryConnected() const override;
    void discardPending() override;
    void exportTo(const QString& fileName) override;
    void updateItems(const PerformanceTrackingViewModel::Items& items);

    std::unique_ptr<PerformanceTrackingViewModel> m_viewModel;
};

} // namespace torvane
