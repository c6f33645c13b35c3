/*
 * Holds the control units of the open connection and the chosen one, filling both from the proxy
 * when the notifier reports an opening and emptying them on closing. Readers on other threads get
 * copies made under one lock, so a list already handed out keeps its ECUs alive after a
 * disconnect. Events go out after the fields are updated.
 */
#include "obd/ecus/ecumanager.h"

#include <utility>

namespace obd {

EcuManager::EcuManager(IConnectionNotifier* notifier, std::shared_ptr<IObdProxy> proxy)
    : m_notifier(notifier)
    , m_proxy(std::move(proxy))
{
    if (m_notifier) {
        m_notifier->addListener(0, this);
    }
}

EcuManager::~EcuManager()
{
    // Unregistering comes first, so the notifier no longer lists this object when its fields are
    // dropped.
    if (m_notifier) {
        m_notifier->removeListener(0, this);
    }
    std::lock_guard lock(m_fieldsLock);
    m_currentEcu.reset();
    m_ecus.clear();
    m_proxy.reset();
}

std::shared_ptr<IEcu> EcuManager::currentEcu()
{
    std::lock_guard lock(m_fieldsLock);
    return m_currentEcu;
}

void EcuManager::selectEcu(EcuId id)
{
    {
        std::lock_guard lock(m_fieldsLock);
        std::shared_ptr<IEcu> chosen;
        for (const auto& ecu : m_ecus) {
            if (ecu->id() == id) {
                chosen = ecu;
                break;
            }
        }
        m_currentEcu = std::move(chosen);
    }
    // Raised outside the block above because the mutex is not recursive: a listener calling
    // currentEcu() from its handler would otherwise deadlock.
    notify(ECU_MANAGER_CURRENT_ECU_CHANGED);
}

void EcuManager::ecuIds(std::vector<EcuId>& ids)
{
    for (const auto& ecu : ecus()) {
        ids.push_back(ecu->id());
    }
}

std::vector<std::shared_ptr<IEcu>> EcuManager::ecus()
{
    std::lock_guard lock(m_fieldsLock);
    return m_ecus;
}

std::shared_ptr<IEcu> EcuManager::find(EcuId id)
{
    for (const auto& ecu : ecus()) {
        if (ecu->id() == id) {
            return ecu;
        }
    }
    return nullptr;
}

std::string EcuManager::ecuName(EcuId id)
{
    auto ecu = find(id);
    return ecu ? ecu->name() : std::string();
}

std::string EcuManager::ecuDescription(EcuId id)
{
    auto ecu = find(id);
    return ecu ? ecu->description() : std::string();
}

void EcuManager::onConnectionOpened()
{
    std::vector<std::shared_ptr<IEcu>> ecus;
    std::shared_ptr<IEcu> first;
    // The proxy is queried before the lock is taken, so readers never wait on it; without a proxy
    // both results stay empty.
    if (m_proxy) {
        ecus = m_proxy->ecus();
        first = m_proxy->firstEcu();
    }
    {
        std::lock_guard lock(m_fieldsLock);
        m_ecus = std::move(ecus);
        m_currentEcu = std::move(first);
    }
    notify(ECU_MANAGER_ECUS_CHANGED);
    notify(ECU_MANAGER_CURRENT_ECU_CHANGED);
}

void EcuManager::onConnectionClosed()
{
    {
        std::lock_guard lock(m_fieldsLock);
        m_currentEcu.reset();
        m_ecus.clear();
    }
    notify(ECU_MANAGER_ECUS_CHANGED);
    notify(ECU_MANAGER_CURRENT_ECU_CHANGED);
}

} // namespace obd
