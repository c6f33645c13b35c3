#pragma once

#include <memory>

class QWidget;

namespace torvane {

class ConnectionOptionsView;
class IApplicationController;

// The main window's way to open the dialogs that need more than a dialog
// type: the connection (status, or options while no adapter is set up), the
// question about a newly detected vehicle and the vehicle selection. Making
// it installs the dialog context of the dialog creation. Every dialog it
// opens is shown without waiting and deletes itself once finished. GUI
// thread only.
class DialogNavigator {
public:
    DialogNavigator(const std::shared_ptr<IApplicationController>& controller, QWidget* parent);

    // The connection status dialog (which starts connecting) when the chosen
    // connection method has its settings, else the connection options.
    void openConnection();
    void showConnectionStatus();
    void showConnectionOptions();
    void showVehicleSelection();
    // Asks, without waiting for the answer, whether to make a profile for the
    // vehicle just detected: Yes opens the new-vehicle dialog, No selects no
    // vehicle. The question box deletes itself once answered.
    void askCreateVehicleProfile();
    // A new connection options dialog, not shown, whose Connect goes on with
    // openConnection.
    ConnectionOptionsView* newConnectionOptions(QWidget* parent);

private:
    std::shared_ptr<IApplicationController> m_controller;
    QWidget* m_parent;
};

} // namespace torvane
