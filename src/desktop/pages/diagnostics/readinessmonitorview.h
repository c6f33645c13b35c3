#pragma once

#include <QWidget>

#include <memory>

#include "pages/diagnostics/readinessmonitorviewmodel.h"

class QPushButton;
class QShowEvent;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The readiness monitors of the ECU chosen in the header, one row each with
// its status since the codes were cleared and in this drive cycle, with
// Export and Refresh. Every showing, Refresh and visible ECU change reads
// both lists from the car again.
class ReadinessMonitorView : public QWidget {
    Q_OBJECT
public:
    ReadinessMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~ReadinessMonitorView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout();
    void createConnections();
    void updateState(bool busy, bool connected);
    void updateItems(const ReadinessMonitorViewModel::Items& items);
    void showFailure();
    void exportReport();
    void onDisconnected();
    void showMessage(const QString& message);

    PageHeaderView* m_header;
    CTreeWidget* m_tree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    ReadinessMonitorViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
};

} // namespace torvane
