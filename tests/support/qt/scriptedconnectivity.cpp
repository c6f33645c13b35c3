/*
 * Wires a real connectivity manager to scripted parts: its factory lambda makes each bus, records
 * it in m_buses and runs the test's script on it. That list is shared between the factory and
 * bus(), so m_lock guards it. The lambda captures this, so the destructor lets pool work end
 * before the members go.
 */
#include "scriptedconnectivity.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "obd/services/iconnectionservice.h"
#include "services/connectivitymanager.h"
#include "transport/connectionmethod.h"
#include "transport/connectionoptions.h"

namespace torvane::test {

ScriptedConnectivity::ScriptedConnectivity()
    : m_facade(std::make_shared<ScriptedFacade>())
    , m_service(obd::ConnectionServiceBuilder::create(m_facade))
    , m_settings(std::make_shared<obd::test::MemorySettings>())
    , m_options(std::make_shared<ConnectionOptions>(m_settings))
{
    m_options->setBus(obd::CONNECTION_METHOD_WIFI);
    m_options->setTcpDevice(std::make_shared<TcpDeviceModel>("192.168.0.10", 35000));
    m_manager = std::make_shared<ConnectivityManager>(
        m_options, m_facade->scriptedLibrary(), [this](const ConnectionSettings&) -> std::shared_ptr<IMessageBus> {
            auto bus = std::make_shared<ScriptedMessageBus>();
            std::function<void(ScriptedMessageBus&)> script;
            {
                // The script is copied under the lock but runs after it is released, so it may
                // itself call bus(), which takes the same non-recursive mutex.
                std::lock_guard lock(m_lock);
                m_buses.push_back(bus);
                script = scriptBus;
            }
            if (script)
                script(*bus);
            return bus;
        });
    m_manager->setReleaseWait(std::chrono::milliseconds(5000));
}

ScriptedConnectivity::~ScriptedConnectivity()
{
    m_manager->disconnect();
    QThreadPool::globalInstance()->waitForDone(10000);
    m_manager.reset();
    m_service.reset();
}

std::shared_ptr<ScriptedMessageBus> ScriptedConnectivity::bus(std::size_t index) const
{
    std::lock_guard lock(m_lock);
    return index < m_buses.size() ? m_buses[index] : nullptr;
}

void ScriptedConnectivity::disconnect()
{
    // The task gets its own shared pointer, which keeps the manager alive until the disconnect has
    // run.
    std::shared_ptr<ConnectivityManager> manager = m_manager;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &disconnectTask, manager);
}

std::shared_ptr<IConnectionOptions> ScriptedConnectivity::connectionOptions()
{
    return m_options;
}

} // namespace torvane::test
