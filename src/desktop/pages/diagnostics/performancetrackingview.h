#pragma once

#include <QWidget>

#include <memory>

#include "pages/diagnostics/performancetrackingviewmodel.h"

class QPushButton;
class QShowEvent;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The in-use performance counters (service 09) of the ECU chosen in the
// header, one row each, with Export and Refresh. Every showing, Refresh and
// visible ECU change reads them from the car again.
class PerformanceTrackingView : public QWidget {
    Q_OBJECT
public:
    PerformanceTrackingView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~PerformanceTrackingView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout();
    void createConnections();
    void updateState(bool busy, bool connected);
    void updateItems(const PerformanceTrackingViewModel::Items& items);
    void exportReport();
    void onDisconnected();
    void showMessage(const QString& message);

    PageHeaderView* m_header;
    CTreeWidget* m_tree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    PerformanceTrackingViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
};

} // namespace torvane
