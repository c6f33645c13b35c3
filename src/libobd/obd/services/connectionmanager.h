#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "obd/services/iconnectionmanager.h"

namespace obd {

// The one connection manager of the library. Owns the device proxy for its
// whole life and a fresh adapter driver for each connection attempt.
class ConnectionManager : public IConnectionManager {
public:
    ConnectionManager();
    ~ConnectionManager() override;
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    void addPhaseListener(IConnectionPhaseListener* listener) override;
    void removePhaseListener(IConnectionPhaseListener* listener) override;
    bool openConnection(std::shared_ptr<IDataConnection> connection, DataLinkProtocol protocol, bool restore) override;
    bool isConnected() override;
    void closeConnection() override;
    std::shared_ptr<IDevice> device() override;
    std::shared_ptr<IObdProxy> proxy() override;
    void addLogger(IConnectionLogger* logger) override;
    void removeLogger(IConnectionLogger* logger) override;
    void attachLoggers(std::shared_ptr<IDataBridge> bridge) override;
    void detachLoggers(std::shared_ptr<IDataBridge> bridge) override;

protected:
    // The adapter driver for one attempt (an ELM327-family driver).
    virtual std::shared_ptr<IDevice> createDevice(std::shared_ptr<IDataConnection> connection);
    // Restores the adapter's defaults and resets it, for a transport that
    // found the adapter already running.
    virtual void restoreDevice(IDevice& device);

private:
    bool open(const std::shared_ptr<IDataConnection>& connection, DataLinkProtocol protocol, bool restore);
    void close();
    void notify(ConnectionPhase phase);
    void releaseEcus();

    // The held pointers are written under the open/close lock and read from
    // any thread; this lock guards the reads and writes themselves.
    std::mutex m_stateLock;
    std::shared_ptr<IDataConnection> m_connection;
    std::shared_ptr<IDevice> m_device;
    const std::shared_ptr<IObdProxy> m_proxy;
    // The loggers, and the byte pipes they were handed to (so that a logger
    // leaving the list also leaves those pipes).
    std::mutex m_loggerLock;
    std::vector<IConnectionLogger*> m_loggers;
    std::vector<std::weak_ptr<IDataBridge>> m_attachedBridges;
    std::mutex m_listenerLock;
    std::vector<IConnectionPhaseListener*> m_listeners;
    std::mutex m_openCloseLock;
};

} // namespace obd
