#pragma once

#include <memory>

#include "pages/troubleshoot/vehicleinfoviewmodel.h"
#include "ui/widgets/pageview.h"

class QFrame;
class QPushButton;

namespace torvane {

class CTreeWidget;
class IApplicationController;
class PageHeaderView;

// The information of the vehicle's current ECU: its identification rows
// (description, VIN, calibration ids and verification numbers, the optional
// service 09 items) over the parameters the software knows, those the ECU does
// not support greyed out. Every showing, Refresh and ECU change while shown
// reads everything again; a lost link empties both tables and says so, so no
// car's rows outlive its connection.
class VehicleInfoView : public PageView {
    Q_OBJECT
public:
    VehicleInfoView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~VehicleInfoView() override;

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void onDisconnected() override;
    QFrame* createTable(CTreeWidget* table, int title, int help, int column0, int column1);
    void setBusy(bool busy, bool connected);
    void updateMessage(bool connected);
    void updateItems(const VehicleInfoViewModel::Items& items);
    void updateParameters(const VehicleInfoViewModel::Parameters& parameters);

    CTreeWidget* m_infoTable;
    CTreeWidget* m_parameterTable;
    QPushButton* m_refreshButton;
    std::unique_ptr<VehicleInfoViewModel> m_viewModel;
};

} // namespace torvane
