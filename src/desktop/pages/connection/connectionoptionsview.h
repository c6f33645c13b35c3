#pragma once

#include <memory>

#include "pages/connection/connectionoptionsviewmodel.h"
#include "ui/widgets/dialog.h"

class QCheckBox;
class QComboBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

class IApplicationController;

// Where the adapter is: the vehicle protocol, the connection method and that
// method's settings. Protocol and method are written at once; the method's
// settings on Connect, which closes the dialog and asks for the connection
// (connectRequested: the status dialog, or this dialog again while the
// settings are not complete); manual settings with an empty field are
// refused with a message, the dialog staying open. Cancel sets the options
// back. Modal; filled and loaded when first shown.
class ConnectionOptionsView : public Dialog {
    Q_OBJECT
public:
    ConnectionOptionsView(IApplicationController* controller, QWidget* parent);
    ~ConnectionOptionsView() override;

    // Cancel, Escape and the window's close control: every option goes back
    // to what it was when the dialog was made.
    void reject() override;

signals:
    // Connect saved the settings and closed the dialog; the dialog is deleted
    // later, never during this signal.
    void connectRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createBluetoothPage(bool dark);
    QWidget* createSerialPage(bool dark);
    QWidget* createTcpPage(bool dark);
    void fillChoices();
    void connectSignals();
    void showMethodPage(int method);
    void applyOptions(const std::shared_ptr<ConnectionOptionsItemViewModel>& item);
    void onBluetoothDeviceAdded(const std::shared_ptr<BluetoothDeviceItemViewModel>& item);
    void showBluetoothDevice(const QString& address);
    void onConnect();
    // Whether the chosen method's fields can be saved; when not, says so in
    // a message box over the dialog, which stays open as it is.
    bool checkSettings();
    void saveBluetoothSettings();
    void saveSerialSettings();
    void saveTcpSettings();
    void searchBluetoothDevices();

    IApplicationController* m_controller;
    QComboBox* m_protocolBox;
    QComboBox* m_methodBox;
    QPushButton* m_connectButton;
    QPushButton* m_cancelButton;
    QPushButton* m_searchButton;
    QWidget* m_bluetoothPage;
    QComboBox* m_bluetoothDeviceBox;
    QLabel* m_bluetoothAddressLabel;
    QLineEdit* m_bluetoothAddressEdit;
    QCheckBox* m_bluetoothManualBox;
    QWidget* m_serialPage;
    QComboBox* m_serialPortBox;
    QLineEdit* m_serialPortEdit;
    QComboBox* m_baudRateBox;
    QLineEdit* m_baudRateEdit;
    QComboBox* m_initialBaudRateBox;
    QCheckBox* m_autoBaudRateBox;
    QCheckBox* m_serialManualBox;
    QWidget* m_tcpPage;
    QLineEdit* m_tcpAddressEdit;
    QLineEdit* m_tcpPortEdit;
    QIntValidator* m_portValidator;
    // Made last in the constructor and gone first (see the destructor).
    std::unique_ptr<ConnectionOptionsViewModel> m_viewModel;
    // Filling and connecting happen on the first show only: a window
    // restored from minimised is shown again.
    bool m_shownBefore = false;
};

} // namespace torvane
