#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "pages/connection/connectionoptionsitemviewmodel.h"
#include "transport/iconnectionoptions.h"
#include "transport/serialportdatamodel.h"

namespace torvane {

class IConfiguration;
class ISerialProber;

// What the connection options dialog offers and stores: the lists of its
// boxes, the configured options on request, and the user's choices turned
// into the option store's device models. Changes the options in memory only.
// GUI thread.
class ConnectionOptionsViewModel : public QObject, public vantrel::IEventListener<ConnectionOptionsEvent> {
    Q_OBJECT
public:
    struct ViewState {
        virtual ~ViewState() = default;
    };
    struct Loaded : ViewState {
        explicit Loaded(std::shared_ptr<ConnectionOptionsItemViewModel> item)
            : item(std::move(item))
        {
        }
        std::shared_ptr<ConnectionOptionsItemViewModel> item;
    };
    struct BluetoothDeviceAdded : ViewState {
        explicit BluetoothDeviceAdded(std::shared_ptr<BluetoothDeviceItemViewModel> item)
            : item(std::move(item))
        {
        }
        std::shared_ptr<BluetoothDeviceItemViewModel> item;
    };

    // Probes the serial ports once, with the system's prober.
    ConnectionOptionsViewModel(std::shared_ptr<IConfiguration> configuration,
                               std::shared_ptr<IConnectionOptions> options, QObject* parent);
    // The same with a given prober (tests).
    ConnectionOptionsViewModel(std::shared_ptr<IConfiguration> configuration,
                               std::shared_ptr<IConnectionOptions> options,
                               const std::shared_ptr<ISerialProber>& prober, QObject* parent);
    ~ConnectionOptionsViewModel() override;

    // Test switch: the prober the first constructor uses instead of the
    // system's while set (null: the system's again).
    static void setSerialProberForTesting(std::shared_ptr<ISerialProber> prober);

    QList<std::shared_ptr<ConnectionMethodItemViewModel>> connectionMethods() const;
    QList<std::shared_ptr<ConnectionProtocolItemViewModel>> protocols() const;
    QList<std::shared_ptr<BluetoothDeviceItemViewModel>> bluetoothDevices() const;
    // The ports present when this was made, in probe order.
    QList<std::shared_ptr<SerialDeviceItemViewModel>> serialDevices() const;
    // The place in serialDevices of the first probed port whose port name
    // is this stored device; -1 when none.
    int serialPortIndex(const QString& device) const;
    QList<int> baudRates() const;
    QList<int> initialBaudRates() const;

    // Publishes the configured options as Loaded.
    void load();
    void setProtocol(int protocol);
    void setConnectionMethod(int method);
    // RFCOMM channel 1.
    void setBluetoothDevice(const QString& address, const QString& name);
    // text: a probed port's friendly name (stored as its port name and
    // description) or a port name as typed. With autoBaudRate the rates are
    // not used.
    void setSerialDevice(const QString& text, bool autoBaudRate, int baudRate, int initialBaudRate);
    void setTcpDevice(const QString& address, int port);
    // Sets every option back to what it was when this was made (method,
    // protocol and the three devices, a device chosen in the search
    // included): Cancel leaves the options as it found them.
    void restore();

    void onEvent(const ConnectionOptionsEvent& event) override;

signals:
    void stateChanged(std::shared_ptr<ConnectionOptionsViewModel::ViewState> state);

private:
    std::shared_ptr<IConfiguration> m_configuration;
    std::shared_ptr<IConnectionOptions> m_options;
    std::vector<std::shared_ptr<SerialPortDataModel>> m_serialPorts;
    // The options as they were when this was made.
    struct Kept {
        int bus = 0;
        int protocol = 0;
        std::shared_ptr<BluetoothDeviceModel> bluetooth;
        std::shared_ptr<SerialDeviceModel> serial;
        std::shared_ptr<TcpDeviceModel> tcp;
    };
    Kept m_kept;
};

} // namespace torvane
