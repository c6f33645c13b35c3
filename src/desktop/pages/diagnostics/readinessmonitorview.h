#pragma once

#include <memory>

#include "pages/diagnostics/readinessmonitorviewmodel.h"
#include "ui/widgets/pageview.h"

class QPushButton;

namespace torvane {

class CTreeWidget;
class IApplicationController;
class PageHeaderView;

// The readiness monitors of the ECU chosen in the header, one row each with
// its status since the codes were cleared and in this drive cycle, with
// Export and Refresh. Every showing, Refresh and visible ECU change reads
// both lists from the car again.
class ReadinessMonitorView : public PageView {
    Q_OBJECT
public:
    ReadinessMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~ReadinessMonitorView() override;

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void onDisconnected() override;
    void updateState(bool busy, bool connected);
    void updateItems(const ReadinessMonitorViewModel::Items& items);
    void showFailure();
    void exportReport();
    void showMessage(const QString& message);

    CTreeWidget* m_tree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    std::unique_ptr<ReadinessMonitorViewModel> m_viewModel;
};

} // namespace torvane
