#pragma once

#include <memory>
#include <vector>

#include "common/notifier.h"
#include "obd/ecus/iecu.h"
#include "obd/framework/diagnosticmonitordatamodel.h"
#include "obd/framework/performancecounterdatamodel.h"
#include "obd/framework/readinessmonitordatamodel.h"
#include "obd/framework/vehicleoperationdatamodel.h"
#include "obd/parameters/oxygensensormonitordatamodel.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/idiagnosticsservice.h"
#include "obd/services/iobdtorvane.h"
#include "tvn/cachedflag.h"
#include "tvn/cachedlist.h"
#include "tvn/cachedrecord.h"
#include "tvn/keyedcache.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The emission-monitoring data of the current ECU for the pages: readiness
// since the codes were cleared and this drive cycle, monitor test results,
// performance counters, oxygen-sensor locations and their results, and
// vehicle operation data.
//
// An empty answer is kept nowhere and asked for again (for most data the
// library cannot tell it from a failed read; where it can, `ok` says which);
// the completeness flag keeps only "complete". A refresh of the readiness
// lists, the monitor results or the performance counters that fails, or
// finds nothing, leaves nothing of the earlier answer: a later call without
// refresh asks the car again.
class TVN_EXPORT DiagnosticsRepository : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    using ReadinessMonitors = std::vector<std::shared_ptr<obd::ReadinessMonitorDataModel>>;
    using DiagnosticMonitors = std::vector<std::shared_ptr<obd::DiagnosticMonitorDataModel>>;
    using PerformanceCounters = std::vector<std::shared_ptr<obd::PerformanceCounterDataModel>>;
    using OxygenSensorLocations = std::vector<obd::OxygenSensorLocation>;
    using OxygenSensorMonitors = std::vector<std::shared_ptr<obd::OxygenSensorMonitorDataModel>>;
    using VehicleOperationData = std::vector<std::shared_ptr<obd::VehicleOperationDataModel>>;

    explicit DiagnosticsRepository(const std::shared_ptr<obd::IObdTorvane>& facade);
    // Over services made elsewhere (tests).
    DiagnosticsRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                          std::shared_ptr<obd::IDiagnosticsService> diagnosticsService);
    ~DiagnosticsRepository() override;
    DiagnosticsRepository(const DiagnosticsRepository&) = delete;
    DiagnosticsRepository& operator=(const DiagnosticsRepository&) = delete;

    // Every read lists the monitors of the engine's kind: an empty answer is
    // a failed read (`ok` false), never kept.
    ReadinessMonitors getReadinessMonitorsSinceReset(bool refresh, bool* ok = nullptr);
    // Judged against the since-reset list, which is read first when it is not
    // cached (the caller's refresh does not reach it); `ok` is that read's.
    ReadinessMonitors getReadinessMonitorsThisCycle(bool refresh, bool* ok = nullptr);
    // `ok` false: a read that failed (what could be read is returned, not
    // kept); true for an answer read or cached, an empty one included (the
    // ECU has no such data).
    DiagnosticMonitors getDiagnosticMonitors(bool refresh, bool* ok = nullptr);
    PerformanceCounters getPerformanceCounters(bool refresh, bool* ok = nullptr);
    // `ok` as above: false when the locations could not be read.
    OxygenSensorLocations getOxygenSensorLocations(bool refresh, bool* ok = nullptr);
    // A refresh forgets the results of every location. `ok` as above.
    OxygenSensorMonitors getOxygenSensorMonitors(obd::OxygenSensorLocation location, bool refresh, bool* ok = nullptr);
    bool areOxygenSensorMonitorsComplete(bool refresh);
    // The engine run/idle, fuel and distance, PKE/EOE and PSA records that
    // the ECU gave, in that order.
    VehicleOperationData getVehicleOperationData(bool refresh);

    bool isConnected() const;
    void clearCache();

private:
    struct Services {
        std::shared_ptr<obd::IConnectionService> connection;
        std::shared_ptr<obd::IDiagnosticsService> diagnostics;
    };
    static Services build(const std::shared_ptr<obd::IObdTorvane>& facade);
    explicit DiagnosticsRepository(Services services);

    using VehicleOperationFetch = std::shared_ptr<obd::VehicleOperationDataModel> (obd::IDiagnosticsService::*)();
    std::shared_ptr<obd::VehicleOperationDataModel> getVod(CachedRecord<obd::VehicleOperationDataModel>& item,
                                                           VehicleOperationFetch fetch, bool refresh);
    std::shared_ptr<obd::VehicleOperationDataModel> getVodEngineRunIdleTime(bool refresh);
    std::shared_ptr<obd::VehicleOperationDataModel> getVodFuelDistanceUsed(bool refresh);
    std::shared_ptr<obd::VehicleOperationDataModel> getVodPkeEoe(bool refresh);
    std::shared_ptr<obd::VehicleOperationDataModel> getVodPsa(bool refresh);

    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::IDiagnosticsService> m_diagnosticsService;
    CachedList<std::shared_ptr<obd::ReadinessMonitorDataModel>> m_readinessMonitorsSinceReset;
    CachedList<std::shared_ptr<obd::ReadinessMonitorDataModel>> m_readinessMonitorsThisCycle;
    CachedList<std::shared_ptr<obd::DiagnosticMonitorDataModel>> m_diagnosticMonitors;
    CachedList<std::shared_ptr<obd::PerformanceCounterDataModel>> m_performanceCounters;
    CachedList<obd::OxygenSensorLocation> m_oxygenSensorLocations;
    KeyedCache<obd::OxygenSensorLocation, OxygenSensorMonitors> m_oxygenSensorMonitors;
    CachedFlag m_oxygenSensorMonitorsComplete;
    CachedRecord<obd::VehicleOperationDataModel> m_vodEngineRunIdleTime;
    CachedRecord<obd::VehicleOperationDataModel> m_vodFuelDistanceUsed;
    CachedRecord<obd::VehicleOperationDataModel> m_vodPkeEoe;
    CachedRecord<obd::VehicleOperationDataModel> m_vodPsa;
};

} // namespace tvn
