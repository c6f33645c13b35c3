#pragma once

#include <memory>

#include "pages/summary/summarydtcitemviewmodel.h"
#include "pages/summary/summarymonitoritemviewmodel.h"
#include "pages/summary/summaryvehicleitemviewmodel.h"
#include "ui/widgets/torvanepage.h"

class QLabel;
class QPixmap;
class QPushButton;
class QShowEvent;

namespace torvane {

class ConnectivityManager;
class ElidingLabel;
class IApplicationController;
class SummaryViewModel;
class SummaryWidget;

// The main window's first page: the current vehicle profile, three cards
// counting trouble codes and readiness monitors and telling whether a freeze
// frame is stored, and the buttons that open and close the connection (Quick
// Connect asks the main window for the connection through connectionRequested).
// Every show reads the vehicle again; a connection made while the page is
// shown fills it at once.
class SummaryView : public TorvanePage {
    Q_OBJECT
public:
    SummaryView(IApplicationController* controller, QWidget* parent);
    ~SummaryView() override;

    // The largest picture the vehicle panel shows; bigger ones are scaled
    // down, first to the height, then to the width, keeping their shape.
    static constexpr int kAvatarMaxHeight = 175;
    static constexpr int kAvatarMaxWidth = 300;
    static QPixmap scaledAvatar(const QPixmap& picture);

signals:
    // Quick Connect was pressed: the connection status dialog, or the options
    // while no adapter is set up.
    void connectionRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout();
    void createConnections();
    void updateState(bool busy, bool connected);
    void updateTroubleCodes(const SummaryDtcItemViewModel& model);
    void updateMonitors(const SummaryMonitorItemViewModel& model);
    void updateFreezeFrame(bool active);
    void updateVehicle(const SummaryVehicleItemViewModel& model);
    void updateFailure(int card);
    void setAvatar(const QString& path);
    void onConnected();
    void onDisconnected();
    // The default picture and name, empty rows and "Not connected" cards.
    void showNotConnected();
    void onConnectionPhaseChanged(int phase);
    void updateConnectButton(bool enabled);

    IApplicationController* m_controller;
    QLabel* m_avatarLabel;
    ElidingLabel* m_nameLabel;
    QLabel* m_licensePlateLabel;
    QLabel* m_vinLabel;
    QLabel* m_standardLabel;
    QLabel* m_lastConnectedLabel;
    QPushButton* m_connectButton;
    QPushButton* m_disconnectButton;
    SummaryWidget* m_troubleCodeCard;
    SummaryWidget* m_monitorCard;
    SummaryWidget* m_freezeFrameCard;
    std::unique_ptr<SummaryViewModel> m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    // A connection attempt runs (from opening the transport until the
    // vehicle is connected or the connection closed): no second one.
    bool m_attempting = false;
};

} // namespace torvane
