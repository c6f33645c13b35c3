#pragma once

#include <memory>
#include <vector>

#include "obd/services/iconnectionmanager.h"

namespace obd::test {

// A connection manager that connects nothing: the test drives the phases
// through phase() and reads what the facade-level code asked of it.
class FakeConnectionManager : public IConnectionManager {
public:
    explicit FakeConnectionManager(std::shared_ptr<IObdProxy> proxy)
        : m_proxy(std::move(proxy))
    {
    }

    // Tells every phase listener, in the order of adding.
    void phase(ConnectionPhase phase)
    {
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            m_listeners[i]->onPhaseChanged(phase);
        }
    }
    void setDevice(std::shared_ptr<IDevice> device) { m_device = std::move(device); }
    const std::vector<IConnectionPhaseListener*>& listeners() const { return m_listeners; }
    int closeCalls() const { return m_closeCalls; }

    void addPhaseListener(IConnectionPhaseListener* listener) override { m_listeners.push_back(listener); }
    void removePhaseListener(IConnectionPhaseListener* listener) override
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (*it == listener) {
                m_listeners.erase(it);
                return;
            }
        }
    }
    bool openConnection(std::shared_ptr<IDataConnection>, DataLinkProtocol, bool) override
    {
        phase(CONNECTION_PHASE_ADAPTER_INITIALIZED);
        phase(CONNECTION_PHASE_VEHICLE_CONNECTED);
        return true;
    }
    bool isConnected() override { return false; }
    void closeConnection() override
    {
        ++m_closeCalls;
        phase(CONNECTION_PHASE_CLOSED);
    }
    std::shared_ptr<IDevice> device() override { return m_device; }
    std::shared_ptr<IObdProxy> proxy() override { return m_proxy; }
    void addLogger(IConnectionLogger*) override {}
    void removeLogger(IConnectionLogger*) override {}
    void attachLoggers(std::shared_ptr<IDataBridge>) override {}
    void detachLoggers(std::shared_ptr<IDataBridge>) override {}

private:
    std::shared_ptr<IObdProxy> m_proxy;
    std::shared_ptr<IDevice> m_device;
    std::vector<IConnectionPhaseListener*> m_listeners;
    int m_closeCalls = 0;
};

} // namespace obd::test
