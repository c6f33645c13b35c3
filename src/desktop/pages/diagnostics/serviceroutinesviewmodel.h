#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

namespace obd {
struct TestRoutineDataModel;
}

namespace tvn {
class RoutineRepository;
}

namespace torvane {

// Reads the on-board test routines (service 08) of the current ECU on the
// global thread pool and starts one of them at the user's request.
//
// Every load, activation and disconnect starts a new generation (LoadToken):
// only the newest one's answer reaches the page, so the list of the previous
// ECU, or one read before the link went down, never lands on the page. An
// activation ends with a reload from the repository's cache, which then holds
// the routine's answer. The destructor waits for the running tasks.
class ServiceRoutinesViewModel : public QObject {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<ServiceRoutineItemViewModel>>;

    explicit ServiceRoutinesViewModel(std::shared_ptr<tvn::RoutineRepository> repository);
    ~ServiceRoutinesViewModel() override;

    // GUI thread. busy(true), then (when connected) the list on the pool:
    // refresh reads it from the ECU, otherwise from the repository's cache.
    void load(bool refresh);
    // GUI thread. busy(true), runs the routine on the pool, then loads the
    // list from the cache.
    void activate(int id);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

    static Items buildItemViewModels(const std::vector<std::shared_ptr<obd::TestRoutineDataModel>>& routines);

signals:
    void busy(bool busy);
    // `fresh`: the list as read from the ECU (a show, an ECU change), which
    // replaces what the page shows; otherwise the cached list after an
    // activation, whose statuses are merged into it.
    void updated(const torvane::ServiceRoutinesViewModel::Items& items, bool fresh);

private:
    void loadTask(const std::shared_ptr<tvn::RoutineRepository>& repository, bool refresh, int generation);
    void activateTask(const std::shared_ptr<tvn::RoutineRepository>& repository, int id, int generation);

    std::shared_ptr<tvn::RoutineRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
