/*
 * Takes a data connection through adapter set-up, vehicle detection and ECU detection, tears it
 * down again, and tells the phase listeners on the way. openConnection() and closeConnection()
 * take m_openCloseLock and turn exceptions into log entries, while open() and close() do the work
 * under that lock. m_device is set once the adapter is initialized, m_connection only after the
 * ECUs are found, so isConnected() stands for the whole sequence. Loggers are kept apart from
 * this, under their own lock, and handed to each data bridge that is attached.
 */
#include "obd/services/connectionmanager.h"

#include <algorithm>
#include <exception>

#include "common/tracelogger.h"
#include "obd/libobd.h"
#include "obd/link/elmscantool.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/link/idatabridge.h"
#include "obd/link/idataconnection.h"
#include "obd/link/idevice.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/scheduling/obdproxy.h"

namespace obd {

namespace {

// Listeners get a moment to act on a phase before the next one.
constexpr uint32_t PHASE_PAUSE_MS = 10;

// Removes one entry at most: a pointer added twice needs two removals, and an unknown one changes
// nothing.
template <typename T>
void removeFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

} // namespace

ConnectionManager::ConnectionManager()
    : m_proxy(ObdProxyBuilder::createObdProxy())
{
    // The dispatcher and this manager share one proxy for good; a new connection changes only the
    // device inside it.
    Dispatcher::getInstance().setProxy(m_proxy);
}

ConnectionManager::~ConnectionManager()
{
    // Closes nothing; only lets the proxy and the ECUs of the last discovery
    // go, which hold each other.
    releaseEcus();
}

void ConnectionManager::addPhaseListener(IConnectionPhaseListener* listener)
{
    std::lock_guard lock(m_listenerLock);
    m_listeners.push_back(listener);
}

void ConnectionManager::removePhaseListener(IConnectionPhaseListener* listener)
{
    std::lock_guard lock(m_listenerLock);
    removeFirst(m_listeners, listener);
}

bool ConnectionManager::openConnection(std::shared_ptr<IDataConnection> connection, DataLinkProtocol protocol,
                                       bool restore)
{
    LOG_INFO << "openConnection enter";
    // Held for the whole attempt, the phase callbacks included, so a listener must not open or
    // close a connection from its callback.
    std::lock_guard lock(m_openCloseLock);
    LOG_INFO << "-got lock (open)";
    bool result = false;
    try {
        result = open(connection, protocol, restore);
    } catch (const std::exception& e) {
        LOG_FATAL << "openConnection failed: " << e.what();
    } catch (...) {
        LOG_FATAL << "openConnection failed";
    }
    LOG_INFO << "openConnection exit:" << (result ? "success" : "failure");
    return result;
}

bool ConnectionManager::open(const std::shared_ptr<IDataConnection>& connection, DataLinkProtocol protocol,
                             bool restore)
{
    if (!connection) {
        LOG_FATAL << "No connection set";
        return false;
    }
    if (isConnected()) {
        // The listeners hear of the old connection's end before the new one.
        close();
    }
    std::shared_ptr<IDevice> device = createDevice(connection);
    // Must precede initialize(), which then starts from an adapter that has already been reset.
    if (restore) {
        restoreDevice(*device);
    }
    if (!device->initialize()) {
        LOG_FATAL << "Failed to init device";
        return false;
    }
    {
        // Stored before the phase is announced, so listeners can already get it from device(). If
        // a later step fails, closeConnection() still finds the device here and can close it.
        std::lock_guard lock(m_stateLock);
        m_device = device;
    }
    notify(CONNECTION_PHASE_ADAPTER_INITIALIZED);

    if (!device->detectVehicle(protocol)) {
        LOG_FATAL << "Failed to detect vehicle/working protocol";
        return false;
    }
    // detectEcus() takes no device of its own, so the proxy needs this attempt's device first.
    m_proxy->setDevice(device);
    if (!m_proxy->detectEcus()) {
        LOG_FATAL << "Failed to initialize proxy";
        return false;
    }
    {
        // From here isConnected() answers true, in time for the listeners told next.
        std::lock_guard lock(m_stateLock);
        m_connection = connection;
    }
    notify(CONNECTION_PHASE_VEHICLE_CONNECTED);
    return true;
}

bool ConnectionManager::isConnected()
{
    std::lock_guard lock(m_stateLock);
    return m_connection != nullptr;
}

void ConnectionManager::closeConnection()
{
    LOG_INFO << "closeConnection enter";
    std::lock_guard lock(m_openCloseLock);
    LOG_INFO << "-got lock (close)";
    try {
        close();
    } catch (const std::exception& e) {
        LOG_FATAL << "closeConnection failed: " << e.what();
    } catch (...) {
        LOG_FATAL << "closeConnection failed";
    }
    LOG_INFO << "closeConnection exit";
}

void ConnectionManager::close()
{
    // Works on a copy so that m_stateLock is not held while the device winds down; callers of
    // device() and isConnected() need not wait for that.
    std::shared_ptr<IDevice> device;
    {
        std::lock_guard lock(m_stateLock);
        device = m_device;
    }
    // The device leaves the proxy first: that waits for an exchange in flight
    // (told to end its waits) and keeps every later one away from the
    // adapter while it is put to rest.
    if (device) {
        device->interrupt();
    }
    m_proxy->setDevice(nullptr);
    if (device) {
        device->close();
    }
    // Sent even when no vehicle was connected; ConnectionNotifier drops such a close. The held
    // pointers are cleared only after the listeners have returned.
    notify(CONNECTION_PHASE_CLOSED);
    {
        std::lock_guard lock(m_stateLock);
        m_device.reset();
        m_connection.reset();
    }
    releaseEcus();
    Dispatcher::getInstance().cancel();
}

void ConnectionManager::releaseEcus()
{
    if (auto proxy = std::dynamic_pointer_cast<ObdProxy>(m_proxy)) {
        proxy->clearEcus();
    }
}

void ConnectionManager::notify(ConnectionPhase phase)
{
    // The lock stays held during the callbacks: another thread's removePhaseListener() waits for
    // the round to finish, and a callback must not add or remove phase listeners itself.
    std::lock_guard lock(m_listenerLock);
    for (IConnectionPhaseListener* listener : m_listeners) {
        // Caught per listener, so one that throws does not keep the rest from hearing of the
        // phase.
        try {
            listener->onPhaseChanged(phase);
        } catch (const std::exception& e) {
            LOG_FATAL << "Phase listener threw an exception: " << e.what();
        } catch (...) {
            LOG_FATAL << "Phase listener threw an exception";
        }
    }
    SleepMs(PHASE_PAUSE_MS);
}

std::shared_ptr<IDevice> ConnectionManager::device()
{
    std::lock_guard lock(m_stateLock);
    return m_device;
}

std::shared_ptr<IObdProxy> ConnectionManager::proxy()
{
    return m_proxy;
}

void ConnectionManager::addLogger(IConnectionLogger* logger)
{
    std::lock_guard lock(m_loggerLock);
    m_loggers.push_back(logger);
}

void ConnectionManager::removeLogger(IConnectionLogger* logger)
{
    // Bridges are collected under the lock but called after its release, because their removal may
    // wait for a delivery.
    std::vector<std::shared_ptr<IDataBridge>> bridges;
    {
        std::lock_guard lock(m_loggerLock);
        removeFirst(m_loggers, logger);
        for (const auto& held : m_attachedBridges) {
            if (auto bridge = held.lock())
                bridges.push_back(std::move(bridge));
        }
    }
    // A logger that goes away leaves the pipes it was handed to as well; the
    // pipe's own removal waits for a delivery in progress, so the logger is
    // never called once this returns.
    for (const auto& bridge : bridges)
        bridge->removeLogger(logger);
}

void ConnectionManager::attachLoggers(std::shared_ptr<IDataBridge> bridge)
{
    if (!bridge) {
        return;
    }
    std::vector<IConnectionLogger*> loggers;
    {
        std::lock_guard lock(m_loggerLock);
        loggers = m_loggers;
        // Bridges are held weakly and may die without being detached; dropping the dead ones here
        // keeps the list from growing with each connection.
        std::erase_if(m_attachedBridges, [](const std::weak_ptr<IDataBridge>& held) { return held.expired(); });
        m_attachedBridges.push_back(bridge);
    }
    for (IConnectionLogger* logger : loggers) {
        bridge->addLogger(logger);
    }
}

void ConnectionManager::detachLoggers(std::shared_ptr<IDataBridge> bridge)
{
    if (!bridge) {
        return;
    }
    std::vector<IConnectionLogger*> loggers;
    {
        std::lock_guard lock(m_loggerLock);
        loggers = m_loggers;
        std::erase_if(m_attachedBridges, [&](const std::weak_ptr<IDataBridge>& held) {
            auto live = held.lock();
            return !live || live == bridge;
        });
    }
    for (IConnectionLogger* logger : loggers) {
        bridge->removeLogger(logger);
    }
}

std::shared_ptr<IDevice> ConnectionManager::createDevice(std::shared_ptr<IDataConnection> connection)
{
    return std::make_shared<ElmScantool>(std::move(connection));
}

void ConnectionManager::restoreDevice(IDevice& device)
{
    // A driver of another type, from an overridden createDevice(), is left as it is.
    if (auto* elm = dynamic_cast<ElmScantool*>(&device)) {
        elm->restoreDefaults();
        elm->resetInterface();
    }
}

} // namespace obd
