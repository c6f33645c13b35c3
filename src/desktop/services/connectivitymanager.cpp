/*
 * Opens and closes the adapter connection for blocking callers and turns its callbacks into Qt
 * signals. connect() takes a snapshot of the options, builds the bus and publishes the Connection
 * under the mutex, then opens it with the mutex free, so that disconnect() can take and close it
 * meanwhile. A custom deleter counts each Connection out, and the next connect() waits for that
 * count. The manager must be owned by a shared_ptr, because connect() and the handling of a lost
 * link call shared_from_this().
 */
#include "services/connectivitymanager.h"

#include <QMetaType>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

#include "common/tracelogger.h"
#include "platform/bluetoothstack.h"
#include "transport/posix/serialbus.h"
#include "transport/posix/tcpbus.h"

namespace torvane {

namespace {

vantrel::NullDebugStream debug;

} // namespace

ConnectivityManager::ConnectivityManager(std::shared_ptr<IConnectionOptions> options,
                                         std::shared_ptr<obd::IConnectionManager> manager)
    : ConnectivityManager(std::move(options), std::move(manager), &ConnectivityManager::createBus)
{
}

ConnectivityManager::ConnectivityManager(std::shared_ptr<IConnectionOptions> options,
                                         std::shared_ptr<obd::IConnectionManager> manager, BusFactory busFactory)
    : m_options(std::move(options))
    , m_manager(std::move(manager))
    , m_busFactory(std::move(busFactory))
{
    // Signals emitted on a worker thread reach objects of other threads through a queue that
    // copies the arguments by registered type, under the name the signal uses.
    qRegisterMetaType<obd::ConnectionPhase>("obd::ConnectionPhase");
}

ConnectivityManager::~ConnectivityManager() = default;

ConnectionSettings ConnectivityManager::readSettings() const
{
    ConnectionSettings settings;
    settings.bus = m_options->bus();
    settings.protocol = m_options->protocol();
    settings.bluetoothDevice = m_options->bluetoothDevice();
    settings.serialDevice = m_options->serialDevice();
    settings.tcpDevice = m_options->tcpDevice();
    return settings;
}

// Reads only the device of the selected kind, so that one must be set; the others may be empty.
std::shared_ptr<IMessageBus> ConnectivityManager::createBus(const ConnectionSettings& settings)
{
    switch (settings.bus) {
    case 0:
        debug << "Create Bluetooth bus: " << settings.bluetoothDevice->name() << ": "
              << settings.bluetoothDevice->address() << ", " << settings.bluetoothDevice->port();
        return BluetoothStack::instance()->createBus(
            settings.bluetoothDevice->name(), settings.bluetoothDevice->address(), settings.bluetoothDevice->port());
    case 1:
        debug << "Create Serial bus: " << settings.serialDevice->device() << ", " << settings.serialDevice->baudrate();
        return std::make_shared<SerialBus>(settings.serialDevice);
    case 2:
        debug << "Create TCP bus: " << settings.tcpDevice->address() << ", " << settings.tcpDevice->port();
        return std::make_shared<TcpBus>(settings.tcpDevice->address(),
                                        static_cast<uint16_t>(settings.tcpDevice->port()));
    default:
        LOG_FATAL << "Unknown bus";
        return nullptr;
    }
}

std::shared_ptr<ConnectionFailure> ConnectivityManager::connect()
{
    LOG_INFO << "ConnectivityManager::connect";
    std::shared_ptr<Connection> connection;
    ConnectionSettings settings;
    {
        // The wait also ends when a connection is held, so a second connect() is refused at once
        // instead of waiting for it to close. With the field empty and m_live at 1, it lasts until
        // released() brings the count to 0; when the time runs out, the attempt is logged and goes
        // ahead.
        std::unique_lock lock(m_mutex);
        // A connection that disconnect took is still closing (or its
        // cancelled attempt still returning): it holds the port and hears
        // the library's phases until it is gone.
        if (!m_released.wait_for(lock, m_releaseWait, [this] { return m_connection || m_live == 0; }))
            LOG_ERROR << "Previous connection still open";
        if (m_connection)
            return std::make_shared<ConditionFailure>();
        settings = readSettings();
        std::shared_ptr<IMessageBus> bus = m_busFactory(settings);
        if (!bus)
            return std::make_shared<ConditionFailure>();
        std::weak_ptr<ConnectivityManager> self = weak_from_this();
        connection =
            std::shared_ptr<Connection>(new Connection(bus, shared_from_this(), m_manager), [self](Connection* gone) {
                // Destroyed before it is counted out, so a waiting connect() goes on only once the
                // destructor has finished.
                delete gone;
                if (auto manager = self.lock())
                    manager->released();
            });
        // Counted and published under the same lock as the check above, so two callers can't both
        // find the field empty and each make a connection.
        ++m_live;
        m_connection = connection;
        m_settings = settings;
    }

    // Runs without the mutex because it blocks. The local pointer keeps the Connection alive even
    // when disconnect() empties the field meanwhile.
    std::shared_ptr<ConnectionFailure> failure =
        connection->open(static_cast<obd::DataLinkProtocol>(settings.protocol));
    LOG_INFO << "Connection failure: " << (failure ? "yes" : "no");

    // Outlives the locked block below: the last reference to a Connection must not go while
    // m_mutex is held, because its deleter calls released(), which locks the same mutex.
    std::shared_ptr<Connection> dropped;
    {
        std::lock_guard lock(m_mutex);
        // Only this attempt's own connection leaves the field: a newer one
        // may be there when this attempt was cancelled.
        if (failure && m_connection == connection) {
            dropped = std::move(m_connection);
            m_connection.reset();
            m_settings = ConnectionSettings();
        }
    }
    return failure;
}

// Runs on whichever thread drops the last reference to a Connection.
void ConnectivityManager::released()
{
    {
        std::lock_guard lock(m_mutex);
        --m_live;
    }
    m_released.notify_all();
}

void ConnectivityManager::disconnect()
{
    closeCurrent(nullptr);
}

void ConnectivityManager::closeLost(const std::weak_ptr<Connection>& lost)
{
    // An expired pointer means there is nothing left to close. Holding the object during the call
    // also keeps its address from being reused, so the comparison in closeCurrent can't match a
    // newer connection.
    if (const std::shared_ptr<Connection> held = lost.lock())
        closeCurrent(held.get());
}

void ConnectivityManager::closeCurrent(const Connection* only)
{
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(m_mutex);
        if (only && m_connection.get() != only)
            return;
        LOG_INFO << "ConnectivityManager::disconnect";
        // Taken out under the lock that made the check, so a second disconnect finds an empty
        // field and does nothing. The close itself blocks and therefore follows after the unlock.
        connection = std::move(m_connection);
        m_settings = ConnectionSettings();
    }
    if (connection)
        connection->close();
}

bool ConnectivityManager::isConfigured()
{
    // Judges the options as they are now, which may differ from what the current connection was
    // built from.
    switch (m_options->bus()) {
    case 0:
        return !m_options->bluetoothDevice()->address().empty();
    case 1:
        return !m_options->serialDevice()->device().empty();
    case 2:
        return m_options->tcpDevice()->isUsable();
    default:
        LOG_FATAL << "Unknown bus";
        return false;
    }
}

bool ConnectivityManager::needsEventPolling()
{
    return false;
}

ConnectionSettings ConnectivityManager::connectionSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void ConnectivityManager::onConnected()
{
    // Connected from here on, before the options are written (a slow disk):
    // the pages already read the new car, and one whose read ends meanwhile
    // asks isConnected() whether to offer its controls again.
    m_answering.store(true);
    m_vehicleAnswering.store(true);
    m_connected.store(true);
    // Only a Bluetooth connection names an adapter to offer again.
    const ConnectionSettings settings = connectionSettings();
    // When a disconnect has cleared the settings meanwhile, bus is -1 and no adapter is added.
    if (settings.bus == 0 && settings.bluetoothDevice)
        m_options->addBluetoothDevice(settings.bluetoothDevice);
    m_options->save();
    emit connected();
}

void ConnectivityManager::onConnectionPhaseChanged(obd::ConnectionPhase phase)
{
    emit connectionPhaseChanged(phase);
}

void ConnectivityManager::onDisconnected(bool lost)
{
    debug << "onDisconnected: " << lost;
    if (lost) {
        // The lost connection is the current one: a new connect waits until
        // every earlier connection is gone, and this one reports from its
        // own worker thread. The close runs later on the pool and must find
        // this connection, not one made meanwhile.
        std::weak_ptr<Connection> connection;
        {
            std::lock_guard lock(m_mutex);
            connection = m_connection;
        }
        // The queued task keeps the manager alive until it has run, but holds the connection only
        // weakly, so it doesn't delay that one's end.
        std::shared_ptr<ConnectivityManager> self = shared_from_this();
        (void)QtConcurrent::run(QThreadPool::globalInstance(), [self, connection] { self->closeLost(connection); });
    }
    // Cleared before the signals below, so their receivers already read isConnected() as false,
    // and a setVehicleAnswering(false) that starts after this is ignored.
    m_connected.store(false);
    // exchange returns the old value, so the signal goes out only when the adapter was marked
    // silent as the link ended, which takes that mark back.
    if (!m_answering.exchange(true))
        emit adapterAnswering(true);
    if (!m_vehicleAnswering.exchange(true))
        emit vehicleAnswering(true);
    if (lost)
        emit connectionLost();
    emit disconnected();
}

void ConnectivityManager::onAdapterAnswering(bool answering)
{
    // Swaps and compares in one atomic step: with the flag at true, a first false goes on to the
    // signal and a second false returns here, even when they come from different threads.
    if (m_answering.exchange(answering) == answering)
        return;
    LOG_ERROR << (answering ? "The adapter answers again" : "The adapter is not answering");
    emit adapterAnswering(answering);
}

void ConnectivityManager::setVehicleAnswering(bool answering)
{
    // Polling that ends as the link goes must not mark the next connection.
    if (!answering && !m_connected.load())
        return;
    if (m_vehicleAnswering.exchange(answering) == answering)
        return;
    LOG_ERROR << (answering ? "The vehicle answers again" : "The vehicle is not answering");
    emit vehicleAnswering(answering);
}

std::shared_ptr<ConnectionFailure> connectTask(const std::shared_ptr<ConnectivityManager>& manager)
{
    return manager->connect();
}

// May run while connectTask is still inside open() on another pool thread; this is how a running
// attempt is cancelled.
void disconnectTask(const std::shared_ptr<ConnectivityManager>& manager)
{
    manager->disconnect();
}

} // namespace torvane
