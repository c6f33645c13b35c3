#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "pages/diagnostics/oxygensensorviewmodel.h"

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class OxygenSensorLegendWidget;
class PageHeaderView;

// The oxygen-sensor test results (service 05) of the ECU chosen in the header,
// one sensor location at a time, with a warning while the ECU reports the
// oxygen-sensor monitor incomplete; Export, Show Legend and Refresh. Every
// showing, Refresh and visible ECU change reads the car again and starts at
// the first location; choosing a location answers from that read.
class OxygenSensorView : public QWidget {
    Q_OBJECT
public:
    OxygenSensorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~OxygenSensorView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout(bool dark);
    void createConnections();
    // Refresh true empties the selector first.
    void load(bool refresh);
    void updateState(bool busy, bool connected);
    void updateItems(const OxygenSensorViewModel::Locations& locations,
                     const OxygenSensorViewModel::Monitors& monitors);
    void exportReport();
    void showLegend();
    void onDisconnected();
    void clearTable();
    // No link: no locations, no warning, "Not connected" over the table.
    void showDisconnected();

    PageHeaderView* m_header;
    QComboBox* m_locationComboBox;
    QLabel* m_alertLabel;
    CTreeWidget* m_tree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    QPushButton* m_legendButton;
    QPointer<OxygenSensorLegendWidget> m_legend;
    OxygenSensorViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
};

} // namespace torvane
