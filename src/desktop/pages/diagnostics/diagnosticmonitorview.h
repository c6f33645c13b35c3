#pragma once

#include <memory>

#include "pages/diagnostics/diagnosticmonitorviewmodel.h"
#include "ui/widgets/tablepageview.h"

namespace torvane {

class IApplicationController;
class NameColumnFitter;
class PageHeaderView;

// The on-board monitor test results (service 06) of the ECU chosen in the
// header: one expanded row per monitor with its tests, their values, limits
// and results, with Export and Refresh. Every showing, Refresh and visible
// ECU change reads the results from the car again. Short of room, the
// values, limits and results give way and cut their texts; the names of the
// monitors and tests stay whole.
class DiagnosticMonitorView : public TablePageView {
    Q_OBJECT
public:
    DiagnosticMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~DiagnosticMonitorView() override;

private:
    void setUpColumns() override;
    void createPageConnections() override;
    void load() override;
    bool libraryConnected() const override;
    void discardPending() override;
    void exportTo(const QString& fileName) override;
    void updateItems(const DiagnosticMonitorViewModel::Items& items);

    std::unique_ptr<DiagnosticMonitorViewModel> m_viewModel;
    // The tree's child: the values and limits give way to the names.
    NameColumnFitter* m_columnFitter = nullptr;
};

} // namespace torvane
