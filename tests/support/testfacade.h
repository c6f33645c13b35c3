#pragma once

#include <memory>

#include "fakeconnectionmanager.h"
#include "fakeobdproxy.h"
#include "memorysettings.h"
#include "obd/ecus/ecumanager.h"
#include "obd/services/connectionnotifier.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/torvanesettings.h"

namespace obd::test {

// A facade wired like the library's own (notifier first among the phase
// listeners, ECU manager in rank 0) over a fake connection manager and a fake
// proxy, so that services can be driven through connection phases without an
// adapter.
class TestFacade : public IObdTorvane {
public:
    TestFacade()
        : m_proxy(std::make_shared<FakeObdProxy>())
        , m_store(std::make_shared<MemorySettings>())
        , m_notifier(std::make_shared<ConnectionNotifier>())
        , m_connectionManager(std::make_shared<FakeConnectionManager>(m_proxy))
        , m_settings(std::make_shared<TorvaneSettings>(m_store))
    {
        m_proxy->setEnabled(false);
        m_connectionManager->addPhaseListener(m_notifier.get());
        m_ecuManager = std::make_shared<EcuManager>(m_notifier.get(), m_connectionManager->proxy());
    }
    ~TestFacade() override
    {
        m_ecuManager.reset();
        m_connectionManager->removePhaseListener(m_notifier.get());
    }

    // Opens: the proxy reports itself enabled, then phases 3 and 4.
    void open()
    {
        m_proxy->setEnabled(true);
        m_connectionManager->phase(CONNECTION_PHASE_ADAPTER_INITIALIZED);
        m_connectionManager->phase(CONNECTION_PHASE_VEHICLE_CONNECTED);
    }
    void close()
    {
        m_connectionManager->phase(CONNECTION_PHASE_CLOSED);
        m_proxy->setEnabled(false);
    }

    FakeObdProxy& proxy() { return *m_proxy; }
    std::shared_ptr<FakeObdProxy> fakeProxy() { return m_proxy; }
    FakeConnectionManager& fakeConnectionManager() { return *m_connectionManager; }
    MemorySettings& store() { return *m_store; }

    std::shared_ptr<IConnectionManager> connectionManager() override { return m_connectionManager; }
    std::shared_ptr<IEcuManager> ecuManager() override { return m_ecuManager; }
    std::shared_ptr<ITorvaneSettings> settings() override { return m_settings; }
    std::shared_ptr<IConnectionNotifier> connectionNotifier() override { return m_notifier; }

private:
    std::shared_ptr<FakeObdProxy> m_proxy;
    std::shared_ptr<MemorySettings> m_store;
    std::shared_ptr<ConnectionNotifier> m_notifier;
    std::shared_ptr<FakeConnectionManager> m_connectionManager;
    std::shared_ptr<EcuManager> m_ecuManager;
    std::shared_ptr<TorvaneSettings> m_settings;
};

} // namespace obd::test
