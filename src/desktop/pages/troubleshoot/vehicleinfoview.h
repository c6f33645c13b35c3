#pragma once

#include <QWidget>

#include <memory>

#include "pages/troubleshoot/vehicleinfoviewmodel.h"

class QFrame;
class QPushButton;
class QShowEvent;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The information of the vehicle's current ECU: its identification rows
// (description, VIN, calibration ids and verification numbers, the optional
// service 09 items) over the parameters the software knows, those the ECU does
// not support greyed out. Every showing, Refresh and ECU change while shown
// reads everything again; a lost link keeps the rows on screen.
class VehicleInfoView : public QWidget {
    Q_OBJECT
public:
    VehicleInfoView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~VehicleInfoView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupLayout();
    void connectSignals();
    QFrame* createTable(CTreeWidget* table, int title, int help, int column0, int column1);
    void setBusy(bool busy, bool connected);
    void updateMessage(bool connected);
    void onDisconnected();
    void updateItems(const VehicleInfoViewModel::Items& items);
    void updateParameters(const VehicleInfoViewModel::Parameters& parameters);

    PageHeaderView* m_header;
    CTreeWidget* m_infoTable;
    CTreeWidget* m_parameterTable;
    QPushButton* m_refreshButton;
    VehicleInfoViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
};

} // namespace torvane
