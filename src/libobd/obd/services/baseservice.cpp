/*
 * Gives derived services the current ECU, the connection state and a cached unit system, which
 * onEvent() refreshes when the settings report a change of unit system.
 */
#include "obd/services/baseservice.h"

#include <utility>

namespace obd {

BaseService::BaseService(const std::shared_ptr<IObdTorvane>& facade,
                         std::shared_ptr<IConnectionService> connectionService)
    : m_ecuManager(facade->ecuManager())
    , m_connectionService(std::move(connectionService))
    , m_settings(facade->settings())
{
    m_unitSystem = UNIT_SYSTEM_METRIC;
    // Listening starts before the read below; in the other order, a change between the two steps
    // would be missed and the old unit system kept.
    m_settings->addListener(this);
    m_unitSystem = m_settings->unitSystem();
}

BaseService::~BaseService()
{
    m_settings->removeListener(this);
    m_settings.reset();
    m_connectionService.reset();
    m_ecuManager.reset();
}

void BaseService::onEvent(const TorvaneSettingsEvent& event)
{
    if (event == SETTINGS_UNIT_SYSTEM) {
        m_unitSystem = m_settings->unitSystem();
    }
}

std::shared_ptr<IEcu> BaseService::currentEcu()
{
    return m_ecuManager->currentEcu();
}

bool BaseService::isConnected()
{
    return m_connectionService && m_connectionService->isConnected();
}

UnitSystem BaseService::unitSystem() const
{
    return m_unitSystem;
}

} // namespace obd
