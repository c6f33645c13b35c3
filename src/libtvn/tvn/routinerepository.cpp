/*
 * Keeps the test routine models of the current ECU in a map by id and hands out copies of that
 * list. Reads merge the routine service's answer into the map, an activation replaces one entry,
 * and connection notices empty it. The map is used under m_lock, while the generation count tells
 * a finished activation whether the map was emptied in the meantime.
 */
#include "tvn/routinerepository.h"

#include <utility>

namespace tvn {

RoutineRepository::Services RoutineRepository::build(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    Services services;
    // The routine service is made over this same connection service, the one whose notices empty
    // the cache.
    services.connection = obd::ConnectionServiceBuilder::create(facade);
    services.routine = obd::RoutineServiceBuilder::create(facade, services.connection);
    return services;
}

RoutineRepository::RoutineRepository(const std::shared_ptr<obd::IObdTorvane>& facade)
    : RoutineRepository(build(facade))
{
}

RoutineRepository::RoutineRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                                     std::shared_ptr<obd::IRoutineService> routineService)
    : RoutineRepository(Services{std::move(connectionService), std::move(routineService)})
{
}

RoutineRepository::RoutineRepository(Services services)
    : m_connectionService(std::move(services.connection))
    , m_routineService(std::move(services.routine))
{
    if (m_connectionService)
        attachTo(m_connectionService.get());
}

RoutineRepository::~RoutineRepository()
{
    // Detaching comes before the members are destroyed, so no later notice reaches a map or mutex
    // that is gone.
    if (m_connectionService)
        detachFrom(m_connectionService.get());
}

RoutineRepository::Routines RoutineRepository::getTestRoutines(bool refresh)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if ((refresh || m_routines.empty()) && m_routineService) {
        // Merged into what is there: a routine that this answer lacks keeps
        // its earlier model; of two models with one id the later stays.
        for (const auto& routine : m_routineService->fetchTestRoutines()) {
            if (routine)
                m_routines.insert_or_assign(routine->id, routine);
        }
    }
    return getValues();
}

std::shared_ptr<obd::TestRoutineDataModel> RoutineRepository::activateTestRoutine(int id)
{
    // Taken before the request: if it is 3 here and an ECU change raises it to 4 meanwhile, the
    // outcome is returned but not stored.
    const unsigned generation = m_generation.load();
    // The routine runs without the lock, so readers of the list do not wait for it.
    auto routine = m_routineService ? m_routineService->activateTestRoutine(id) : nullptr;
    if (routine) {
        // Comparing and storing under one lock keeps clearCache from slipping in between the two.
        std::lock_guard<std::mutex> lock(m_lock);
        if (generation == m_generation)
            m_routines.insert_or_assign(id, routine);
    }
    return routine;
}

RoutineRepository::Routines RoutineRepository::getValues() const
{
    Routines routines;
    routines.reserve(m_routines.size());
    for (const auto& entry : m_routines)
        routines.push_back(entry.second);
    return routines;
}

bool RoutineRepository::isConnected() const
{
    return m_connectionService && m_connectionService->isConnected();
}

void RoutineRepository::clearCache()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_routines.clear();
    ++m_generation;
}

void RoutineRepository::onConnectionOpened()
{
    clearCache();
}

void RoutineRepository::onEcuChanged()
{
    clearCache();
}

void RoutineRepository::onConnectionClosed()
{
    clearCache();
}

} // namespace tvn
