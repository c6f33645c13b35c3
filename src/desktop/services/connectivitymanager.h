#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "obd/services/iconnectionmanager.h"
#include "transport/connection.h"
#include "transport/connectionfailure.h"
#include "transport/iconnectionoptions.h"
#include "transport/iconnectivityobserver.h"
#include "transport/imessagebus.h"

namespace torvane {

// What a connection was built from: the bus kind, the protocol and the
// devices of the options at the moment connect began. The options may change
// afterwards (the options dialog writes them at once); this stays.
struct ConnectionSettings {
    int bus = -1; // -1: no connection
    int protocol = 0;
    std::shared_ptr<BluetoothDeviceModel> bluetoothDevice;
    std::shared_ptr<SerialDeviceModel> serialDevice;
    std::shared_ptr<TcpDeviceModel> tcpDevice;
};

// The one owner of the adapter connection: builds the bus the options
// select, keeps the one Connection, opens and closes it for the user
// interface and turns its observer calls into three signals. connect and
// disconnect block for seconds: run them on the global thread pool
// (connectTask, disconnectTask). The mutex guards only the connection field;
// open and close run outside it, so a disconnect cancels a running attempt.
class ConnectivityManager : public QObject,
                            public IConnectivityObserver,
                            public std::enable_shared_from_this<ConnectivityManager> {
    Q_OBJECT
public:
    using BusFactory = std::function<std::shared_ptr<IMessageBus>(const ConnectionSettings&)>;

    ConnectivityManager(std::shared_ptr<IConnectionOptions> options, std::shared_ptr<obd::IConnectionManager> manager);
    // With another bus factory than createBus (tests).
    ConnectivityManager(std::shared_ptr<IConnectionOptions> options, std::shared_ptr<obd::IConnectionManager> manager,
                        BusFactory busFactory);
    ~ConnectivityManager() override;

    // Blocking; empty on success.
    std::shared_ptr<ConnectionFailure> connect();
    // Blocking; closes the current connection (or cancels the attempt).
    void disconnect();
    // The selected bus has what it needs to be tried.
    bool isConfigured();
    // The platform's Bluetooth stack needs polling while connecting: never here.
    bool needsEventPolling();
    // True from the library's connection (before the options are saved and
    // connected() is emitted) to just before disconnected().
    bool isConnected() const { return m_connected.load(); }
    // What the current connection was built from (bus -1 when there is none).
    ConnectionSettings connectionSettings() const;

    // The bus for the settings: 0 Bluetooth (the Bluetooth stack's RFCOMM or
    // LE bus), 1 serial port, 2 TCP; any other kind is logged "Unknown bus". Empty when
    // none can be built.
    static std::shared_ptr<IMessageBus> createBus(const ConnectionSettings& settings);

    // Longest wait of connect for connections still being closed (tests
    // shorten it).
    void setReleaseWait(std::chrono::milliseconds wait) { m_releaseWait = wait; }

    // IConnectivityObserver (any thread)
    void onConnected() override;
    void onConnectionPhaseChanged(obd::ConnectionPhase phase) override;
    void onDisconnected(bool lost) override;
    void onAdapterAnswering(bool answering) override;

    // False while the connected adapter leaves the commands unanswered.
    bool isAdapterAnswering() const { return m_answering.load(); }
    // The live pages' word on the car behind an answering adapter: false once
    // none of the values they poll came any more ("NO DATA", garbage, late
    // answers), true again with the next value. Any thread; a connection,
    // new or closed, starts out answering.
    void setVehicleAnswering(bool answering);
    bool isVehicleAnswering() const { return m_vehicleAnswering.load(); }

signals:
    void connectionPhaseChanged(obd::ConnectionPhase phase);
    void connected();
    // Just before disconnected, when the link broke while connected.
    void connectionLost();
    void disconnected();
    // The connected adapter stopped answering (false) or answers again (true).
    void adapterAnswering(bool answering);
    // The car behind the adapter stopped giving values (false) or gives them again (true).
    void vehicleAnswering(bool answering);

private:
    ConnectionSettings readSettings() const;
    void released();
    // Closes the connection whose link broke, when it is still the current
    // one; never a newer connection made after it was closed otherwise.
    void closeLost(const std::weak_ptr<Connection>& lost);
    // Takes the current connection out of the manager and closes it; with
    // `only`, only when that is the current one.
    void closeCurrent(const Connection* only);

    std::shared_ptr<IConnectionOptions> m_options;
    std::shared_ptr<obd::IConnectionManager> m_manager;
    BusFactory m_busFactory;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::shared_ptr<Connection> m_connection;
    ConnectionSettings m_settings;
    // Connections made and not yet destroyed (held, being opened or closed).
    int m_live = 0;
    std::chrono::milliseconds m_releaseWait{30000};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_answering{true};
    std::atomic<bool> m_vehicleAnswering{true};
};

// Runs manager->connect() (on a pool thread).
std::shared_ptr<ConnectionFailure> connectTask(const std::shared_ptr<ConnectivityManager>& manager);
// Runs manager->disconnect() (on a pool thread).
void disconnectTask(const std::shared_ptr<ConnectivityManager>& manager);

} // namespace torvane
