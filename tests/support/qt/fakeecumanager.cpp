/*
 * Keeps a list of ECUs, the current one and a log of selections, and tells listeners about changes
 * through the inherited event producer. One mutex guards all of this state, and the events fire
 * only after it is released, so that a listener may call back into the manager from its handler.
 * The pool variants run the same steps on a thread of the global pool: first the state changes,
 * then the list event fires, then the current ECU event.
 */
#include "fakeecumanager.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <utility>

#include "fakeecu.h"

namespace torvane::test {

FakeEcuManager::FakeEcuManager() = default;
FakeEcuManager::~FakeEcuManager() = default;

std::shared_ptr<obd::IEcu> FakeEcuManager::makeEcu(obd::EcuId id, const std::string& name,
                                                   const std::string& description)
{
    auto ecu = std::make_shared<obd::test::FakeEcu>(id);
    ecu->setName(name).setDescription(description);
    return ecu;
}

void FakeEcuManager::setEcus(std::vector<std::shared_ptr<obd::IEcu>> ecus, std::optional<obd::EcuId> current)
{
    std::lock_guard lock(m_mutex);
    m_ecus = std::move(ecus);
    // Looked up after the new list is in place, so the id is matched against the new ECUs and not
    // the old ones.
    m_current = current ? find(*current) : nullptr;
}

void FakeEcuManager::setCurrentEcu(std::shared_ptr<obd::IEcu> ecu)
{
    std::lock_guard lock(m_mutex);
    m_current = std::move(ecu);
}

void FakeEcuManager::fire(obd::EcuManagerEvent event)
{
    notify(event);
}

QFuture<void> FakeEcuManager::fireFromPool(std::vector<obd::EcuManagerEvent> events)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [this, events = std::move(events)] {
        for (const obd::EcuManagerEvent event : events)
            notify(event);
    });
}

QFuture<void> FakeEcuManager::openFromPool(std::vector<std::shared_ptr<obd::IEcu>> ecus,
                                           std::optional<obd::EcuId> current)
{
    // The lambda is mutable so that the captured list can be moved on; in a const lambda the move
    // would be a copy.
    return QtConcurrent::run(QThreadPool::globalInstance(), [this, ecus = std::move(ecus), current]() mutable {
        setEcus(std::move(ecus), current);
        notify(obd::ECU_MANAGER_ECUS_CHANGED);
        notify(obd::ECU_MANAGER_CURRENT_ECU_CHANGED);
    });
}

QFuture<void> FakeEcuManager::closeFromPool()
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [this] {
        setEcus({}, std::nullopt);
        notify(obd::ECU_MANAGER_ECUS_CHANGED);
        notify(obd::ECU_MANAGER_CURRENT_ECU_CHANGED);
    });
}

std::vector<obd::EcuId> FakeEcuManager::selectedIds() const
{
    std::lock_guard lock(m_mutex);
    return m_selectedIds;
}

int FakeEcuManager::listenerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_listeners;
}

// Takes no lock itself: the mutex is not recursive and the callers already hold it. The first ECU
// with the id wins, and an unknown id gives null.
std::shared_ptr<obd::IEcu> FakeEcuManager::find(obd::EcuId id) const
{
    for (const auto& ecu : m_ecus) {
        if (ecu->id() == id)
            return ecu;
    }
    return nullptr;
}

std::shared_ptr<obd::IEcu> FakeEcuManager::currentEcu()
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

// An unknown id is logged too; it leaves no ECU current, and the event fires all the same.
void FakeEcuManager::selectEcu(obd::EcuId id)
{
    {
        std::lock_guard lock(m_mutex);
        m_selectedIds.push_back(id);
        m_current = find(id);
    }
    // Outside the block that holds the lock: a listener that asks for the current ECU here would
    // otherwise deadlock.
    notify(obd::ECU_MANAGER_CURRENT_ECU_CHANGED);
}

// Appends to the vector; ids already in it stay.
void FakeEcuManager::ecuIds(std::vector<obd::EcuId>& ids)
{
    std::lock_guard lock(m_mutex);
    for (const auto& ecu : m_ecus)
        ids.push_back(ecu->id());
}

std::vector<std::shared_ptr<obd::IEcu>> FakeEcuManager::ecus()
{
    std::lock_guard lock(m_mutex);
    return m_ecus;
}

std::string FakeEcuManager::ecuName(obd::EcuId id)
{
    std::lock_guard lock(m_mutex);
    const auto ecu = find(id);
    return ecu ? ecu->name() : std::string();
}

std::string FakeEcuManager::ecuDescription(obd::EcuId id)
{
    std::lock_guard lock(m_mutex);
    const auto ecu = find(id);
    return ecu ? ecu->description() : std::string();
}

// Counts calls, not distinct listeners, so a test can check that each add was matched by a remove.
void FakeEcuManager::addListener(vantrel::IEventListener<obd::EcuManagerEvent>* listener)
{
    EventProducer::addListener(listener);
    std::lock_guard lock(m_mutex);
    ++m_listeners;
}

void FakeEcuManager::removeListener(vantrel::IEventListener<obd::EcuManagerEvent>* listener)
{
    EventProducer::removeListener(listener);
    std::lock_guard lock(m_mutex);
    --m_listeners;
}

} // namespace torvane::test
