/*
 * A request takes a generation number from m_token, reports busy and starts a task on the thread
 * pool, which hands its answer back through the same token. A load's answer is an item list, sent
 * with updated and followed by busy(false). An activation has no list of its own: its delivery
 * calls load(false), so both kinds of request finish on the same path.
 */
#include "pages/diagnostics/serviceroutinesviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "common/tracelogger.h"
#include "tvn/routinerepository.h"

namespace torvane {

ServiceRoutinesViewModel::ServiceRoutinesViewModel(std::shared_ptr<tvn::RoutineRepository> repository)
    : m_repository(std::move(repository))
{
}

ServiceRoutinesViewModel::~ServiceRoutinesViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool ServiceRoutinesViewModel::isConnected() const
{
    // A null repository counts as not connected. load relies on this: it returns before starting
    // loadTask, which uses the pointer unchecked.
    return m_repository && m_repository->isConnected();
}

void ServiceRoutinesViewModel::load(bool refresh)
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &ServiceRoutinesViewModel::loadTask, this,
                                    m_repository, refresh, generation));
}

void ServiceRoutinesViewModel::loadTask(const std::shared_ptr<tvn::RoutineRepository>& repository, bool refresh,
                                        int generation)
{
    // A task that sat in the pool's queue until a newer request came in skips the read altogether.
    if (!m_token.isCurrent(generation))
        return;
    Items items = buildItemViewModels(repository->getTestRoutines(refresh));
    m_token.deliver(this, generation, [this, items = std::move(items), refresh] {
        emit updated(items, refresh);
        emit busy(false);
    });
}

void ServiceRoutinesViewModel::activate(int id)
{
    const int generation = m_token.next();
    // No busy(false) follows in this method: it comes from the load(false) that activateTask
    // delivers, after a failed activation as well.
    emit busy(true);
    // Not connected: the repository refuses, and the failure is logged.
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &ServiceRoutinesViewModel::activateTask, this,
                                    m_repository, id, generation));
}

// Unlike loadTask, this does not check the generation first: a newer request drops the reload at
// the end, not the routine the user asked for.
void ServiceRoutinesViewModel::activateTask(const std::shared_ptr<tvn::RoutineRepository>& repository, int id,
                                            int generation)
{
    if (!repository || !repository->activateTestRoutine(id))
        LOG_ERROR << "Failed to activate service routine";
    // The answer is in the cache now; a load started meanwhile (another ECU,
    // the page shown again) has made this generation old and wins.
    m_token.deliver(this, generation, [this] { load(false); });
}

void ServiceRoutinesViewModel::discardPending()
{
    m_token.invalidate();
}

ServiceRoutinesViewModel::Items
ServiceRoutinesViewModel::buildItemViewModels(const std::vector<std::shared_ptr<obd::TestRoutineDataModel>>& routines)
{
    Items items;
    items.reserve(routines.size());
    for (const auto& routine : routines) {
        if (routine)
            items.push_back(buildServiceRoutineItemViewModel(routine));
    }
    return items;
}

} // namespace torvane
