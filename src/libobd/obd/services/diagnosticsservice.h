#pragma once

#include <memory>
#include <vector>

#include "obd/powertrain/readinessmonitortest.h"
#include "obd/services/baseservice.h"
#include "obd/services/idiagnosticsservice.h"

namespace obd {

// The diagnostics service over the current ECU: each call makes its queries
// afresh and runs each through one blocking fetch on the dispatcher.
class DiagnosticsService : public BaseService, public IDiagnosticsService {
public:
    DiagnosticsService(const std::shared_ptr<IObdTorvane>& facade,
                       std::shared_ptr<IConnectionService> connectionService);
    ~DiagnosticsService() override;

    std::vector<std::shared_ptr<ReadinessMonitorDataModel>>
    fetchReadinessMonitorsSinceReset(bool* ok = nullptr) override;
    std::vector<std::shared_ptr<ReadinessMonitorDataModel>>
    fetchReadinessMonitorsThisCycle(bool* ok = nullptr) override;
    std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> fetchDiagnosticMonitors(bool* ok = nullptr) override;
    std::vector<std::shared_ptr<PerformanceCounterDataModel>> fetchPerformanceCounters(bool* ok = nullptr) override;
    std::vector<OxygenSensorLocation> fetchOxygenSensorLocations(bool* ok = nullptr) override;
    std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>> fetchOxygenSensorMonitors(OxygenSensorLocation location,
                                                                                         bool* ok = nullptr) override;
    bool areOxygenSensorMonitorsComplete() override;
    std::shared_ptr<VehicleOperationDataModel> fetchVodEngineRunIdleTime() override;
    std::shared_ptr<VehicleOperationDataModel> fetchVodDistanceFuelUsed() override;
    std::shared_ptr<VehicleOperationDataModel> fetchVodPkeEoe() override;
    std::shared_ptr<VehicleOperationDataModel> fetchVodPsa() override;

    // The readiness monitors of an engine kind, in display order: 0, 1, 2,
    // then 4 to 11 for spark or 12 to 17 for compression ignition.
    static std::vector<ReadinessMonitorTest> readinessTests(IgnitionType type);

private:
    // The ECU whose monitors are current on an open connection; empty otherwise.
    std::shared_ptr<IEcu> connectedEcu();

    std::vector<std::shared_ptr<ReadinessMonitorDataModel>> sinceReset(bool* ok);
    std::vector<std::shared_ptr<ReadinessMonitorDataModel>> thisCycle(bool* ok);
    std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> diagnosticMonitors(bool* ok);
    std::vector<std::shared_ptr<PerformanceCounterDataModel>> performanceCounters(bool* ok);
    std::vector<OxygenSensorLocation> oxygenSensorLocations(bool* ok);
    std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>> oxygenSensorMonitors(OxygenSensorLocation location,
                                                                                    bool* ok);
    template <typename Vod>
    std::shared_ptr<VehicleOperationDataModel> vehicleOperationData(uint8_t infoType, unsigned items,
                                                                    const char* title);

    // The tests available since reset that slot one last reported, with the
    // ECU object they belong to. An ECU object lives for one connection, so a
    // list is never applied to another ECU or to a later connection.
    struct AvailableTests {
        std::weak_ptr<IEcu> ecu;
        std::vector<ReadinessMonitorTest> tests;
    };
    std::vector<AvailableTests> m_availableTests;
};

} // namespace obd
