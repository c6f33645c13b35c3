#pragma once

#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/diagnosticmonitordatamodel.h"
#include "obd/framework/performancecounterdatamodel.h"
#include "obd/framework/readinessmonitordatamodel.h"
#include "obd/framework/vehicleoperationdatamodel.h"
#include "obd/obdexport.h"
#include "obd/parameters/oxygensensormonitordatamodel.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

// The emission-diagnostic data of the current ECU. Every call blocks while its
// requests run; without a current ECU or an open connection each answers an
// empty result at once. No call throws.
class OBD_EXPORT IDiagnosticsService {
public:
    IDiagnosticsService();
    IDiagnosticsService(const IDiagnosticsService& other);
    IDiagnosticsService& operator=(const IDiagnosticsService& other);
    virtual ~IDiagnosticsService();

    // Readiness since the codes were cleared (PID 0x01), one record per
    // monitor of the engine's kind; also remembers which monitors the ECU
    // supports, for the next call below. Nothing when the current ECU did
    // not answer (another ECU's answer says nothing about it); `ok`, when
    // given, tells a read from a failure.
    virtual std::vector<std::shared_ptr<ReadinessMonitorDataModel>>
    fetchReadinessMonitorsSinceReset(bool* ok = nullptr) = 0;
    // Readiness in this drive cycle (PID 0x41), against the monitors that the
    // same ECU reported supported in the last call above; as above for an
    // ECU that did not answer.
    virtual std::vector<std::shared_ptr<ReadinessMonitorDataModel>>
    fetchReadinessMonitorsThisCycle(bool* ok = nullptr) = 0;
    // On-board monitor test results (service 06). `ok`, when given, is false
    // when a monitor the ECU lists could not be read (that monitor is left
    // out) or there is no ECU to ask; an ECU that lists none answers nothing
    // with `ok` true.
    virtual std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> fetchDiagnosticMonitors(bool* ok = nullptr) = 0;
    // In-use performance counters (service 09, info type 08 or 0B). `ok` as
    // above: false when the counters the ECU supports could not be read.
    virtual std::vector<std::shared_ptr<PerformanceCounterDataModel>> fetchPerformanceCounters(bool* ok = nullptr) = 0;
    // The ECU's oxygen-sensor locations, as read when the connection was set
    // up: nothing is sent unless that read failed, which is tried once more.
    // `ok` as above: false when the locations could not be read or there is
    // no ECU to ask; an ECU without PID 0x13 or 0x1D answers nothing with
    // `ok` true.
    virtual std::vector<OxygenSensorLocation> fetchOxygenSensorLocations(bool* ok = nullptr) = 0;
    // Oxygen-sensor test results of one location (service 05). `ok` as
    // above: false when a test the ECU lists for it could not be read.
    virtual std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>>
    fetchOxygenSensorMonitors(OxygenSensorLocation location, bool* ok = nullptr) = 0;
    // Whether PID 0x01 reports the oxygen-sensor monitor complete.
    virtual bool areOxygenSensorMonitorsComplete() = 0;
    // Vehicle operation data (service 09, info types 0x16 to 0x19); empty when
    // the ECU does not support the info type or the read fails.
    virtual std::shared_ptr<VehicleOperationDataModel> fetchVodEngineRunIdleTime() = 0;
    virtual std::shared_ptr<VehicleOperationDataModel> fetchVodDistanceFuelUsed() = 0;
    virtual std::shared_ptr<VehicleOperationDataModel> fetchVodPkeEoe() = 0;
    virtual std::shared_ptr<VehicleOperationDataModel> fetchVodPsa() = 0;
};

namespace DiagnosticsServiceBuilder {

// A new service on every call.
OBD_EXPORT std::shared_ptr<IDiagnosticsService> create(const std::shared_ptr<IObdTorvane>& facade,
                                                       std::shared_ptr<IConnectionService> connectionService);

} // namespace DiagnosticsServiceBuilder

} // namespace obd
