#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/notifier.h"
#include "obd/framework/testroutinedatamodel.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/iroutineservice.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The on-board test routines (service 08) of the current ECU, kept by
// routine id: the list grows or has entries replaced until the connection
// or the current ECU changes.
class TVN_EXPORT RoutineRepository : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    using Routines = std::vector<std::shared_ptr<obd::TestRoutineDataModel>>;

    explicit RoutineRepository(const std::shared_ptr<obd::IObdTorvane>& facade);
    // Over services made elsewhere (tests).
    RoutineRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                      std::shared_ptr<obd::IRoutineService> routineService);
    ~RoutineRepository() override;
    RoutineRepository(const RoutineRepository&) = delete;
    RoutineRepository& operator=(const RoutineRepository&) = delete;

    // In ascending order of routine id.
    Routines getTestRoutines(bool refresh);
    // Runs the routine and keeps its outcome; empty when no routine was run.
    // An outcome is kept only while the cache it was asked for is current: one
    // that comes back after an ECU change or a new connection belongs to the
    // previous ECU and is returned without being kept.
    std::shared_ptr<obd::TestRoutineDataModel> activateTestRoutine(int id);

    bool isConnected() const;
    void clearCache();

private:
    struct Services {
        std::shared_ptr<obd::IConnectionService> connection;
        std::shared_ptr<obd::IRoutineService> routine;
    };
    static Services build(const std::shared_ptr<obd::IObdTorvane>& facade);
    explicit RoutineRepository(Services services);

    // Every cached routine in ascending order of id; the caller holds m_lock.
    Routines getValues() const;

    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::IRoutineService> m_routineService;
    std::mutex m_lock;
    std::map<int, std::shared_ptr<obd::TestRoutineDataModel>> m_routines;
    // Counts the emptyings of the cache; raised under m_lock, read without it
    // when an activation starts, so an activation never waits for a list read.
    std::atomic<unsigned> m_generation{0};
};

} // namespace tvn
