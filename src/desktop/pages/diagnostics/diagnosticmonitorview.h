#pragma once

#include <QWidget>

#include <memory>

#include "pages/diagnostics/diagnosticmonitorviewmodel.h"

class QPushButton;
class QShowEvent;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The on-board monitor test results (service 06) of the ECU chosen in the
// header: one expanded row per monitor with its tests, their values, limits
// and results, with Export and Refresh. Every showing, Refresh and visible
// ECU change reads the results from the car again.
class DiagnosticMonitorView : public QWidget {
    Q_OBJECT
public:
    DiagnosticMonitorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~DiagnosticMonitorView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout();
    void createConnections();
    void updateState(bool busy, bool connected);
    void updateItems(const DiagnosticMonitorViewModel::Items& items);
    void exportReport();
    void onDisconnected();
    void showMessage(const QString& message);

    PageHeaderView* m_header;
    CTreeWidget* m_tree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    DiagnosticMonitorViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
};

} // namespace torvane
