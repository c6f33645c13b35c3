/*
 * Tells observers when a connection opens or closes and when the current ECU changes during one,
 * and answers questions about the connection through the facade. The connected flag is seeded in
 * the constructor and then follows the notifier's calls. The builder hands out one shared instance
 * for as long as somebody holds it.
 */
#include "obd/services/connectionservice.h"

#include <exception>
#include <mutex>
#include <utility>

#include "common/tracelogger.h"
#include "obd/scheduling/serviceguard.h"
#include "obd/services/iconnectionmanager.h"

namespace obd {

ConnectionService::ConnectionService(std::shared_ptr<IObdTorvane> facade)
    : m_facade(std::move(facade))
{
    m_facade->connectionNotifier()->addListener(2, this);
    m_facade->ecuManager()->addListener(this);
    auto proxy = m_facade->connectionManager()->proxy();
    // A connection opened before this object existed is not announced again, so the starting state
    // comes from the proxy.
    m_connected = proxy && proxy->isEnabled();
}

ConnectionService::~ConnectionService()
{
    m_facade->ecuManager()->removeListener(this);
    m_facade->connectionNotifier()->removeListener(2, this);
    m_facade.reset();
}

bool ConnectionService::isConnected()
{
    return m_connected;
}

std::string ConnectionService::standardDescription()
{
    try {
        auto ecu = m_facade->ecuManager()->currentEcu();
        return ecu ? ecu->standardDescription() : std::string();
    } catch (const std::exception& error) {
        LOG_ERROR << "standardDescription failed: " << error.what();
    } catch (...) {
        LOG_ERROR << "standardDescription failed";
    }
    return {};
}

std::shared_ptr<IDevice> ConnectionService::device()
{
    return m_facade->connectionManager()->device();
}

void ConnectionService::onConnectionOpened()
{
    m_connected = true;
    notify(&IConnectionServiceObserver::onConnectionOpened);
}

void ConnectionService::onConnectionClosed()
{
    m_connected = false;
    notify(&IConnectionServiceObserver::onConnectionClosed);
}

void ConnectionService::onEvent(const EcuManagerEvent& event)
{
    // While rank 0 handles an opening, the flag is still false; an ECU change announced then is
    // not passed on, and observers hear of the opening first.
    if (event == ECU_MANAGER_CURRENT_ECU_CHANGED && isConnected()) {
        notify(&IConnectionServiceObserver::onEcuChanged);
    }
}

namespace ConnectionServiceBuilder {

std::shared_ptr<IConnectionService> create(const std::shared_ptr<IObdTorvane>& facade)
{
    static std::mutex lock;
    // Weak, so the cache does not keep the service alive; while it lives, a different facade
    // passed in is ignored.
    static std::weak_ptr<ConnectionService> instance;
    std::lock_guard guard(lock);
    if (auto service = instance.lock()) {
        return service;
    }
    auto service = ServiceGuard("ConnectionService").make<ConnectionService>(facade);
    if (service) {
        instance = service;
    }
    return service;
}

} // namespace ConnectionServiceBuilder

} // namespace obd
