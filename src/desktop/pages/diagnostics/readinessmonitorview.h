#pragma once

#include <memory>

#include "pages/diagnostics/readinessmonitorviewmodel.h"
#include "ui/widgets/tablepageview.h"

namespace torvane {

class IApplicationController;
class NameColumnFitter;
class PageHeaderView;

// The readiness monitors of the ECU chosen in the header: one row per monitor,
// its status since the codes were cleared and in this drive cycle, with
// Export and Refresh. Every showing, Refresh and visible ECU change reads
// both lists from the car again. Short of room, the statuses' columns give
// way and cut their texts; the monitors' names stay whole.
class ReadinessMonitorView : public TablePageView {
    Q_OBJECT
public:
    ReadinessMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~ReadinessMonitorView() override;

private:
    enum Column { MonitorColumn, SinceResetColumn, ThisCycleColumn, ColumnCount };

    void setUpColumns() override;
    void createPageConnections() override;
    void load() override;
    bool libraryConnected() const override;
    void discardPending() override;
    void exportTo(const QString& fileName) override;
    void updateItems(const ReadinessMonitorViewModel::Items& items);

    std::unique_ptr<ReadinessMonitorViewModel> m_viewModel;
    // The tree's child: the statuses give way to the names.
    NameColumnFitter* m_columnFitter = nullptr;
};

} // namespace torvane
