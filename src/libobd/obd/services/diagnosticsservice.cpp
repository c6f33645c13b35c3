/*
 * Turns the current ECU's diagnostic answers into data models for readiness monitors, monitor
 * tests, performance counters, oxygen sensors and vehicle operation data. The fetch methods run
 * their work inside diagnosticsGuard: take the connected ECU, see what it supports, send a query
 * through FetchQuery() and read the answer for that ECU. Where there is an ok flag, it starts
 * false and turns true once the reading has worked, so an empty list with true means there was
 * nothing to report. The since-reset fetch must come before the this-cycle fetch, which relies on
 * the m_availableTests entry it leaves.
 */
#include "obd/services/diagnosticsservice.h"

#include <algorithm>

#include "obd/parameters/monitortestresult.h"
#include "obd/parameters/oxygensensortestresult.h"
#include "obd/parameters/performancetracking.h"
#include "obd/parameters/vehicleoperationdata.h"
#include "obd/powertrain/monitorstatus.h"
#include "obd/powertrain/monitorstatusthiscycle.h"
#include "obd/scheduling/answerprobe.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/iquery.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

namespace {

// Logs what a call of the service throws and answers its empty result.
constexpr ServiceGuard diagnosticsGuard("DiagnosticsService");

// The ids 0x00, 0x20, ... 0xE0 only announce which further ids are supported.
bool announcesSupportOnly(uint8_t id)
{
    // The low five bits are zero just for multiples of 0x20: 0x40 & 0x1F is 0 and the id is
    // skipped, 0x41 & 0x1F is 1 and it is queried.
    return (id & 0x1F) == 0;
}

// Runs the oxygen-sensor detection of one ECU on the dispatcher's worker, as
// every request runs. Only an ECU that the proxy still holds is asked: the
// ECU of a later connection is another object.
class OxygenSensorDetection : public IQuery {
public:
    explicit OxygenSensorDetection(std::shared_ptr<IEcu> ecu)
        : m_ecu(std::move(ecu))
    {
    }

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override
    {
        // The same id is not enough, so the addresses are compared. After a reconnect the proxy
        // may hold a new ECU under the old id, and the detection then fails without asking
        // anything.
        if (!proxy || proxy->ecu(m_ecu->id()).get() != m_ecu.get()) {
            return TR_FAILURE;
        }
        return m_ecu->detectOxygenSensorLocations() ? TR_SUCCESS : TR_FAILURE;
    }
    // The wait for the worker to take it up; once begun it is waited for.
    unsigned timeout() const { return DETECTION_WAIT_MS; }

private:
    static constexpr unsigned DETECTION_WAIT_MS = 5000;

    // Shared ownership keeps the old ECU alive while the query waits, so a new ECU cannot take
    // over its address and pass the comparison in update().
    std::shared_ptr<IEcu> m_ecu;
};

// Values other than 0 and 1 count as not completed, so an unexpected status is never shown as a
// pass or a failure.
DiagnosticTestDataModel::Status testStatus(int itemStatus)
{
    switch (itemStatus) {
    case 0:
        return DiagnosticTestDataModel::Passed;
    case 1:
        return DiagnosticTestDataModel::Failed;
    default:
        return DiagnosticTestDataModel::NotCompleted;
    }
}

// Shared by the spark and compression variants, which differ only in the query type. When the
// fetch fails, the flag keeps the false that fetchPerformanceCounters() gave it; an ECU that lists
// no counters gives an empty result with true.
template <typename Performance>
std::vector<std::shared_ptr<PerformanceCounterDataModel>> countersOf(const std::shared_ptr<IEcu>& ecu, bool* ok)
{
    auto query = std::make_shared<Performance>();
    if (!FetchQuery(query)) {
        return {};
    }
    SetOk(ok, true);
    std::vector<std::shared_ptr<PerformanceCounterDataModel>> result;
    for (auto counter : query->supportedCounters(*ecu)) {
        result.push_back(std::make_shared<PerformanceCounterDataModel>(query->counterDescription(counter),
                                                                       query->counterValue(*ecu, counter)));
    }
    return result;
}

} // namespace

DiagnosticsService::DiagnosticsService(const std::shared_ptr<IObdTorvane>& facade,
                                       std::shared_ptr<IConnectionService> connectionService)
    : BaseService(facade, std::move(connectionService))
{
}

DiagnosticsService::~DiagnosticsService() = default;

// Lists the tests that apply to an ignition type, in the order in which the result rows appear.
// The first three apply to both types and are all that is left for an ignition type that is
// neither spark nor compression.
std::vector<ReadinessMonitorTest> DiagnosticsService::readinessTests(IgnitionType type)
{
    std::vector<ReadinessMonitorTest> tests = {RMT_MISFIRE, RMT_FUEL_SYSTEM, RMT_COMPREHENSIVE_COMPONENT};
    if (type == IGNITION_SPARK) {
        // Walks the enumerators by number with both ends included, so the spark tests must stay
        // consecutive in the enum; a value inserted between them becomes a row here. The
        // compression loop below depends on the same.
        for (int test = RMT_CATALYST; test <= RMT_EGR_VVT_SYSTEM_SPARK; ++test) {
            tests.push_back(static_cast<ReadinessMonitorTest>(test));
        }
    } else if (type == IGNITION_COMPRESSION) {
        for (int test = RMT_NMHC_CATALYST; test <= RMT_EGR_VVT_SYSTEM_COMPRESSION; ++test) {
            tests.push_back(static_cast<ReadinessMonitorTest>(test));
        }
    }
    return tests;
}

// Null covers both a missing ECU and a closed connection. Callers then return their empty result
// and leave the ok flag false, which sets this case apart from an ECU with nothing to report.
std::shared_ptr<IEcu> DiagnosticsService::connectedEcu()
{
    auto ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return nullptr;
    }
    return ecu;
}

// ---------------------------------------------------------------------------

std::vector<std::shared_ptr<ReadinessMonitorDataModel>> DiagnosticsService::fetchReadinessMonitorsSinceReset(bool* ok)
{
    // Cleared before the guarded call: if the work throws, the guard supplies the empty list and
    // the caller still finds false here. The other fetch methods with a flag begin the same way.
    SetOk(ok, false);
    return diagnosticsGuard("fetchReadinessMonitorsSinceReset",
                            std::vector<std::shared_ptr<ReadinessMonitorDataModel>>{},
                            [this, ok] { return sinceReset(ok); });
}

std::vector<std::shared_ptr<ReadinessMonitorDataModel>> DiagnosticsService::sinceReset(bool* ok)
{
    auto ecu = connectedEcu();
    if (!ecu) {
        return {};
    }
    auto status = std::make_shared<AnswerProbe<MonitorStatus>>(*ecu);
    // Another ECU's answer makes the fetch succeed; this ECU's monitors are
    // read only from its own.
    if (!FetchQuery(status) || !status->answered(*ecu)) {
        return {};
    }
    // The ignition type comes from the ECU's own answer, so the rows can differ between two ECUs
    // of one vehicle.
    const std::vector<ReadinessMonitorTest> tests = readinessTests(status->getIgnitionType(*ecu));
    std::vector<ReadinessMonitorTest> available;
    for (ReadinessMonitorTest test : tests) {
        if (status->isTestAvailable(*ecu, test)) {
            available.push_back(test);
        }
    }

    // Replace this ECU's list; drop the lists of ECUs that are gone.
    m_availableTests.erase(std::remove_if(m_availableTests.begin(), m_availableTests.end(),
                                          [&ecu](const AvailableTests& entry) {
                                              auto owner = entry.ecu.lock();
                                              return !owner || owner == ecu;
                                          }),
                           m_availableTests.end());
    // Stored even when no test is available. thisCycle() looks the entry up by ECU object, and
    // since the entry does not own the ECU, it lapses when the ECU is released.
    m_availableTests.push_back({ecu, available});

    std::vector<std::shared_ptr<ReadinessMonitorDataModel>> result;
    // Each applicable test gets a row, supported or not. With misfire available and complete but
    // the fuel system not available, the first two rows read Complete and NotAvailable.
    for (ReadinessMonitorTest test : tests) {
        int state = ReadinessMonitorDataModel::NotAvailable;
        if (std::find(available.begin(), available.end(), test) != available.end()) {
            state = status->isTestComplete(*ecu, test) ? ReadinessMonitorDataModel::Complete
                                                       : ReadinessMonitorDataModel::Incomplete;
        }
        result.push_back(std::make_shared<ReadinessMonitorDataModel>(test, state));
    }
    SetOk(ok, true);
    return result;
}

std::vector<std::shared_ptr<ReadinessMonitorDataModel>> DiagnosticsService::fetchReadinessMonitorsThisCycle(bool* ok)
{
    SetOk(ok, false);
    return diagnosticsGuard("fetchReadinessMonitorsThisCycle",
                            std::vector<std::shared_ptr<ReadinessMonitorDataModel>>{},
                            [this, ok] { return thisCycle(ok); });
}

std::vector<std::shared_ptr<ReadinessMonitorDataModel>> DiagnosticsService::thisCycle(bool* ok)
{
    auto ecu = connectedEcu();
    if (!ecu) {
        return {};
    }
    if (!ecu->isSupported(OBD_MODE_CURRENT_DATA, 0x41, 0)) {
        // An ECU without the PID has no monitors of this cycle: read, empty.
        SetOk(ok, true);
        return {};
    }
    auto status = std::make_shared<AnswerProbe<MonitorStatusThisCycle>>(*ecu);
    if (!FetchQuery(status) || !status->answered(*ecu)) {
        return {};
    }
    // Only the list that this very ECU object reported counts: a list of
    // another ECU, or of an earlier connection, says nothing about this one.
    std::vector<ReadinessMonitorTest> available;
    // Without an earlier successful sinceReset() for this ECU object nothing matches, the list
    // stays empty and each row below becomes NotAvailable, although the call itself reports
    // success.
    for (const AvailableTests& entry : m_availableTests) {
        if (entry.ecu.lock() == ecu) {
            available = entry.tests;
        }
    }
    std::vector<std::shared_ptr<ReadinessMonitorDataModel>> result;
    for (ReadinessMonitorTest test : readinessTests(status->getIgnitionType(*ecu))) {
        int state = ReadinessMonitorDataModel::NotAvailable;
        if (std::find(available.begin(), available.end(), test) != available.end()) {
            // The two answers are combined here: a test the ECU offers since reset but not in this
            // cycle is Disabled, while one it never offered stays NotAvailable. Completion is
            // asked only for a test available in both.
            if (!status->isTestAvailable(*ecu, test)) {
                state = ReadinessMonitorDataModel::Disabled;
            } else {
                state = status->isTestComplete(*ecu, test) ? ReadinessMonitorDataModel::Complete
                                                           : ReadinessMonitorDataModel::Incomplete;
            }
        }
        result.push_back(std::make_shared<ReadinessMonitorDataModel>(test, state));
    }
    SetOk(ok, true);
    return result;
}

// ---------------------------------------------------------------------------

std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> DiagnosticsService::fetchDiagnosticMonitors(bool* ok)
{
    SetOk(ok, false);
    return diagnosticsGuard("fetchDiagnosticMonitors", std::vector<std::shared_ptr<DiagnosticMonitorDataModel>>{},
                            [this, ok] { return diagnosticMonitors(ok); });
}

std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> DiagnosticsService::diagnosticMonitors(bool* ok)
{
    auto ecu = connectedEcu();
    if (!ecu) {
        return {};
    }
    // Read once, so that a change of the setting during the loop cannot mix units within one
    // result.
    const UnitSystem system = unitSystem();
    // A failed id clears this flag but does not end the loop. With ids 0x01, 0x20 and 0x21, where
    // 0x21 fails, the caller gets the groups of 0x01 and false; 0x20 is passed over and does not
    // count as a failure. With no ids at all, the result is empty and true.
    bool allRead = true;
    std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> result;
    for (uint8_t id : ecu->supportedIds(OBD_MODE_MONITOR_TESTS, 0)) {
        if (announcesSupportOnly(id)) {
            continue;
        }
        auto query = std::make_shared<MonitorTestResult>(id);
        if (!FetchQuery(query)) {
            allRead = false;
            continue;
        }
        // One id can yield several groups, and each becomes a monitor of its own with its tests
        // inside.
        for (const auto& group : query->getItems(*ecu)) {
            std::vector<std::shared_ptr<DiagnosticTestDataModel>> tests;
            for (const auto& item : group->items(system)) {
                tests.push_back(std::make_shared<DiagnosticTestDataModel>(
                    item->testId(), item->description(), item->value(), item->minimum(), item->maximum(), item->unit(),
                    testStatus(item->status())));
            }
            result.push_back(std::make_shared<DiagnosticMonitorDataModel>(group->id(), group->description(), tests));
        }
    }
    SetOk(ok, allRead);
    return result;
}

// ---------------------------------------------------------------------------

std::vector<std::shared_ptr<PerformanceCounterDataModel>> DiagnosticsService::fetchPerformanceCounters(bool* ok)
{
    SetOk(ok, false);
    return diagnosticsGuard("fetchPerformanceCounters", std::vector<std::shared_ptr<PerformanceCounterDataModel>>{},
                            [this, ok] { return performanceCounters(ok); });
}

std::vector<std::shared_ptr<PerformanceCounterDataModel>> DiagnosticsService::performanceCounters(bool* ok)
{
    auto ecu = connectedEcu();
    if (!ecu) {
        return {};
    }
    // The order decides for an ECU that supports both info types: 0x08 is taken and 0x0B is not
    // asked for. A failed read of the first does not fall back to the second.
    if (ecu->isSupported(OBD_MODE_VEHICLE_INFORMATION, 0x08, 0)) {
        return countersOf<PerformanceTrackingSpark>(ecu, ok);
    }
    if (ecu->isSupported(OBD_MODE_VEHICLE_INFORMATION, 0x0B, 0)) {
        return countersOf<PerformanceTrackingCompression>(ecu, ok);
    }
    // No counters to read: nothing failed.
    SetOk(ok, true);
    return {};
}

// ---------------------------------------------------------------------------

std::vector<OxygenSensorLocation> DiagnosticsService::fetchOxygenSensorLocations(bool* ok)
{
    SetOk(ok, false);
    return diagnosticsGuard("fetchOxygenSensorLocations", std::vector<OxygenSensorLocation>{},
                            [this, ok] { return oxygenSensorLocations(ok); });
}

std::vector<OxygenSensorLocation> DiagnosticsService::oxygenSensorLocations(bool* ok)
{
    auto ecu = connectedEcu();
    if (!ecu) {
        return {};
    }
    // Tells a failed detection from a vehicle without sensors; the list alone would be empty in
    // both cases. Only a failed one is worth the extra request below.
    bool read = false;
    auto locations = ecu->oxygenSensorLocations(&read);
    if (!read) {
        // The read of the set-up failed; a link that has come back since
        // gives the real list. Once the fetch is back the detection has run
        // or never will, so the ECU's own word decides, whatever the wait.
        FetchQuery(std::make_shared<OxygenSensorDetection>(ecu));
        // Overwrites the flag as well, so a detection that worked on this second try is reported
        // as a success.
        locations = ecu->oxygenSensorLocations(&read);
    }
    SetOk(ok, read);
    return read ? locations : std::vector<OxygenSensorLocation>{};
}

std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>>
DiagnosticsService::fetchOxygenSensorMonitors(OxygenSensorLocation location, bool* ok)
{
    SetOk(ok, false);
    return diagnosticsGuard("fetchOxygenSensorMonitors", std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>>{},
                            [this, location, ok] { return oxygenSensorMonitors(location, ok); });
}

std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>>
DiagnosticsService::oxygenSensorMonitors(OxygenSensorLocation location, bool* ok)
{
    auto ecu = connectedEcu();
    if (!ecu) {
        return {};
    }
    // Follows the same rule as diagnosticMonitors(): a test that cannot be fetched is left out and
    // turns the flag false, while the records already read are kept.
    bool allRead = true;
    std::vector<std::shared_ptr<OxygenSensorMonitorDataModel>> result;
    for (uint8_t tid : ecu->supportedTids(location)) {
        if (announcesSupportOnly(tid)) {
            continue;
        }
        auto query = std::make_shared<OxygenSensorTestResult>(tid, location);
        if (!FetchQuery(query)) {
            allRead = false;
            continue;
        }
        // A fetched test without a record for this ECU is left out, but it does not count as a
        // failed read.
        if (auto record = query->getResult(ecu)) {
            result.push_back(std::move(record));
        }
    }
    SetOk(ok, allRead);
    return result;
}

bool DiagnosticsService::areOxygenSensorMonitorsComplete()
{
    // There is no ok flag here: false can also mean that there is no connection, that the fetch
    // failed or that an exception was caught. Callers must not take it as proof that the monitors
    // are incomplete.
    return diagnosticsGuard("areOxygenSensorMonitorsComplete", false, [this] {
        auto ecu = connectedEcu();
        if (!ecu) {
            return false;
        }
        auto status = std::make_shared<MonitorStatus>(*ecu);
        return FetchQuery(status) && status->isTestComplete(*ecu, RMT_OXYGEN_SENSOR);
    });
}

// ---------------------------------------------------------------------------

template <typename Vod>
std::shared_ptr<VehicleOperationDataModel> DiagnosticsService::vehicleOperationData(uint8_t infoType, unsigned items,
                                                                                    const char* title)
{
    // Null stands for no connection, an unsupported info type or a failed fetch alike. The caller
    // must pass the info type and item count that belong to Vod, since nothing here checks that
    // they match.
    auto ecu = connectedEcu();
    if (!ecu || !ecu->isSupported(OBD_MODE_VEHICLE_INFORMATION, infoType, 0)) {
        return nullptr;
    }
    auto query = std::make_shared<Vod>();
    if (!FetchQuery(query)) {
        return nullptr;
    }
    auto model = std::make_shared<VehicleOperationDataModel>();
    model->title = title;
    // Items are addressed by number, so Vod::Item has to run from 0 without gaps. A count of 4
    // reads items 0 to 3, and the members keep that order.
    for (unsigned i = 0; i < items; ++i) {
        const auto item = static_cast<typename Vod::Item>(i);
        model->members.push_back(
            std::make_shared<VehicleOperationMemberDataModel>(query->description(item), query->value(ecu, item)));
    }
    return model;
}

std::shared_ptr<VehicleOperationDataModel> DiagnosticsService::fetchVodEngineRunIdleTime()
{
    return diagnosticsGuard("fetchVodEngineRunIdleTime", std::shared_ptr<VehicleOperationDataModel>{}, [this] {
        // The support check uses 0x16 and the model gets eight members, items 0 to 7. An item
        // added to the query type shows up only when this count is raised too.
        return vehicleOperationData<VodEngineRunIdleTime>(0x16, 8, "Engine Run/Idle Time");
    });
}

std::shared_ptr<VehicleOperationDataModel> DiagnosticsService::fetchVodDistanceFuelUsed()
{
    return diagnosticsGuard("fetchVodDistanceFuelUsed", std::shared_ptr<VehicleOperationDataModel>{}, [this] {
        return vehicleOperationData<VodDistanceFuelUsed>(0x17, 4, "Distance/Fuel Used");
    });
}

std::shared_ptr<VehicleOperationDataModel> DiagnosticsService::fetchVodPkeEoe()
{
    return diagnosticsGuard("fetchVodPkeEoe", std::shared_ptr<VehicleOperationDataModel>{},
                            [this] { return vehicleOperationData<VodPkeEoe>(0x18, 4, "PKE/EOE"); });
}

std::shared_ptr<VehicleOperationDataModel> DiagnosticsService::fetchVodPsa()
{
    return diagnosticsGuard("fetchVodPsa", std::shared_ptr<VehicleOperationDataModel>{},
                            [this] { return vehicleOperationData<VodPsa>(0x19, 6, "PSA"); });
}

// ---------------------------------------------------------------------------

namespace DiagnosticsServiceBuilder {

std::shared_ptr<IDiagnosticsService> create(const std::shared_ptr<IObdTorvane>& facade,
                                            std::shared_ptr<IConnectionService> connectionService)
{
    // Makes a new service on each call, unlike the shared connection service. The lists in
    // m_availableTests belong to one object, so both readiness fetches have to go through the same
    // service.
    return diagnosticsGuard.make<DiagnosticsService>(facade, std::move(connectionService));
}

} // namespace DiagnosticsServiceBuilder

} // namespace obd
