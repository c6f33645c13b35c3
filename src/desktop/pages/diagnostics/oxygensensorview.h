#pragma once

#include <QPointer>

#include <memory>

#include "pages/diagnostics/oxygensensorviewmodel.h"
#include "ui/widgets/tablepageview.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace torvane {

class IApplicationController;
class OxygenSensorLegendWidget;
class PageHeaderView;

// The oxygen-sensor test results (service 05) of the ECU chosen in the header,
// one sensor location at a time, with a warning while the ECU reports the
// oxygen-sensor monitor incomplete; Export, Show Legend and Refresh. Every
// showing, Refresh and visible ECU change reads the car again and starts at
// the first location; choosing a location answers from that read.
class OxygenSensorView : public TablePageView {
    Q_OBJECT
public:
    OxygenSensorView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~OxygenSensorView() override;

private:
    void createLayout() override;
    void setUpColumns() override;
    void createPageConnections() override;
    void load() override;
    // Refresh true empties the selector first.
    void load(bool refresh);
    bool libraryConnected() const override;
    void discardPending() override;
    void exportTo(const QString& fileName) override;
    void enableChoices(bool enabled) override;
    // No link: no locations, no warning, "Not connected" over the table.
    void showDisconnected() override;
    void updateItems(const OxygenSensorViewModel::Locations& locations,
                     const OxygenSensorViewModel::Monitors& monitors);
    void showLegend();

    // The theme the page was made in, which its panel keeps.
    bool m_dark;
    QComboBox* m_locationComboBox;
    QLabel* m_alertLabel;
    QPushButton* m_legendButton;
    QPointer<OxygenSensorLegendWidget> m_legend;
    std::unique_ptr<OxygenSensorViewModel> m_viewModel;
};

} // namespace torvane
