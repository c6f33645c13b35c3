/*
 * Answers requests for emission data from one cache item per kind of data, and asks the
 * diagnostics service when an item is empty or a refresh is wanted. Each getter hands its item a
 * lambda that calls the service and marks the answer; from that mark the item decides what to
 * store and what `ok` says. This cycle's readiness depends on the since-reset item, so that one is
 * read first. Connection and ECU events empty the whole cache.
 */
#include "tvn/diagnosticsrepository.h"

#include <utility>

namespace tvn {

namespace {

// An answer that the library may leave empty for real or after a failed
// read: kept only when it holds something.
template <typename V>
Fetched<V> KeptWhenNotEmpty(V value)
{
    // A non-empty answer keeps the default outcome. An empty one still reaches the caller, but its
    // mark stops the item from storing it.
    Fetched<V> answer{std::move(value)};
    if (IsEmptyAnswer(answer.value))
        answer.outcome = FetchOutcome::Unkept;
    return answer;
}

// An answer of a read that tells failure from absence: a failed one is
// returned but not kept; an empty one is not kept either (asked again).
template <typename V>
Fetched<V> KeptWhenRead(V value, bool read)
{
    // A failed read may still carry part of the data. The caller gets that part, and the outcome
    // stops it from being stored as the full answer.
    if (!read)
        return Fetched<V>{std::move(value), FetchOutcome::Failed};
    return KeptWhenNotEmpty(std::move(value));
}

} // namespace

DiagnosticsRepository::Services DiagnosticsRepository::build(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    Services services;
    services.connection = obd::ConnectionServiceBuilder::create(facade);
    services.diagnostics = obd::DiagnosticsServiceBuilder::create(facade, services.connection);
    return services;
}

DiagnosticsRepository::DiagnosticsRepository(const std::shared_ptr<obd::IObdTorvane>& facade)
    : DiagnosticsRepository(build(facade))
{
}

DiagnosticsRepository::DiagnosticsRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                                             std::shared_ptr<obd::IDiagnosticsService> diagnosticsService)
    : DiagnosticsRepository(Services{std::move(connectionService), std::move(diagnosticsService)})
{
}

DiagnosticsRepository::DiagnosticsRepository(Services services)
    : m_connectionService(std::move(services.connection))
    , m_diagnosticsService(std::move(services.diagnostics))
{
    // Attached last, when the cache items exist, because an event may call clearCache from here
    // on.
    if (m_connectionService)
        attachTo(m_connectionService.get());
}

DiagnosticsRepository::~DiagnosticsRepository()
{
    if (m_connectionService)
        detachFrom(m_connectionService.get());
}

DiagnosticsRepository::ReadinessMonitors DiagnosticsRepository::getReadinessMonitorsSinceReset(bool refresh, bool* ok)
{
    return m_readinessMonitorsSinceReset.get(
        refresh,
        [this] {
            Fetched<ReadinessMonitors> answer;
            // Starts false, so a missing service counts as a failed read too.
            bool read = false;
            if (m_diagnosticsService)
                answer.value = m_diagnosticsService->fetchReadinessMonitorsSinceReset(&read);
            // PID 01 is mandatory and lists at least three monitors.
            if (!read || answer.value.empty())
                answer.outcome = FetchOutcome::Failed;
            return answer;
        },
        ok, decltype(m_readinessMonitorsSinceReset)::Refresh::Replace);
}

DiagnosticsRepository::ReadinessMonitors DiagnosticsRepository::getReadinessMonitorsThisCycle(bool refresh, bool* ok)
{
    // The service judges this cycle against its latest since-reset answer.
    bool sinceResetRead = true;
    // Called without refresh, so a cached list costs no request. Its lock is free again before the
    // item below takes its own. The returned list is dropped; what matters is whether it was read.
    getReadinessMonitorsSinceReset(false, &sinceResetRead);
    bool read = true;
    auto monitors = m_readinessMonitorsThisCycle.get(
        refresh,
        [this, sinceResetRead] {
            // Without the since-reset list every monitor would show as not
            // available: no request, and nothing kept.
            if (!sinceResetRead || !m_diagnosticsService)
                return Fetched<ReadinessMonitors>{{}, FetchOutcome::Failed};
            // A failed read gives an empty list here, unlike KeptWhenRead, which passes on what
            // the service returned.
            bool cycleRead = false;
            auto cycle = m_diagnosticsService->fetchReadinessMonitorsThisCycle(&cycleRead);
            if (!cycleRead)
                return Fetched<ReadinessMonitors>{{}, FetchOutcome::Failed};
            return KeptWhenNotEmpty(std::move(cycle));
        },
        &read, decltype(m_readinessMonitorsThisCycle)::Refresh::Replace);
    // Both reads count. If the since-reset list was forgotten and cannot be read again, a cached
    // list for this cycle is still returned, but with `ok` false.
    SetOk(ok, sinceResetRead && read);
    return monitors;
}

DiagnosticsRepository::DiagnosticMonitors DiagnosticsRepository::getDiagnosticMonitors(bool refresh, bool* ok)
{
    return m_diagnosticMonitors.get(
        refresh,
        [this] {
            bool read = false;
            // The fetch is a statement of its own so that `read` is set before it is passed on;
            // C++ does not fix the order in which the arguments of one call are evaluated.
            auto monitors =
                m_diagnosticsService ? m_diagnosticsService->fetchDiagnosticMonitors(&read) : DiagnosticMonitors();
            return KeptWhenRead(std::move(monitors), read);
        },
        ok, decltype(m_diagnosticMonitors)::Refresh::Replace);
}

DiagnosticsRepository::PerformanceCounters DiagnosticsRepository::getPerformanceCounters(bool refresh, bool* ok)
{
    return m_performanceCounters.get(
        refresh,
        [this] {
            bool read = false;
            auto counters =
                m_diagnosticsService ? m_diagnosticsService->fetchPerformanceCounters(&read) : PerformanceCounters();
            return KeptWhenRead(std::move(counters), read);
        },
        ok, decltype(m_performanceCounters)::Refresh::Replace);
}

DiagnosticsRepository::OxygenSensorLocations DiagnosticsRepository::getOxygenSensorLocations(bool refresh, bool* ok)
{
    // No Replace here: a refresh that fails or finds nothing returns its own answer but leaves the
    // earlier locations in the item, and the next call without refresh gets those.
    return m_oxygenSensorLocations.get(
        refresh,
        [this] {
            bool read = false;
            auto locations = m_diagnosticsService ? m_diagnosticsService->fetchOxygenSensorLocations(&read)
                                                  : OxygenSensorLocations();
            return KeptWhenRead(std::move(locations), read);
        },
        ok);
}

DiagnosticsRepository::OxygenSensorMonitors
DiagnosticsRepository::getOxygenSensorMonitors(obd::OxygenSensorLocation location, bool refresh, bool* ok)
{
    return m_oxygenSensorMonitors.get(
        location, refresh,
        [this, location] {
            bool read = false;
            auto monitors = m_diagnosticsService ? m_diagnosticsService->fetchOxygenSensorMonitors(location, &read)
                                                 : OxygenSensorMonitors();
            return KeptWhenRead(std::move(monitors), read);
        },
        ok, decltype(m_oxygenSensorMonitors)::Refresh::All);
}

bool DiagnosticsRepository::areOxygenSensorMonitorsComplete(bool refresh)
{
    // While the answer is false, a later call asks again.
    return m_oxygenSensorMonitorsComplete.get(refresh, [this] {
        Fetched<bool> answer{m_diagnosticsService && m_diagnosticsService->areOxygenSensorMonitorsComplete()};
        // "Not complete" is also what an unread PID 01 gives.
        if (!answer.value)
            answer.outcome = FetchOutcome::Unkept;
        return answer;
    });
}

DiagnosticsRepository::VehicleOperationData DiagnosticsRepository::getVehicleOperationData(bool refresh)
{
    VehicleOperationData records;
    // A braced list is evaluated left to right, so the four reads run in this order, one after the
    // other. `record` is a copy of the list's element, so moving it away is fine.
    for (auto record : {getVodEngineRunIdleTime(refresh), getVodFuelDistanceUsed(refresh), getVodPkeEoe(refresh),
                        getVodPsa(refresh)}) {
        if (record)
            records.push_back(std::move(record));
    }
    return records;
}

std::shared_ptr<obd::VehicleOperationDataModel>
DiagnosticsRepository::getVod(CachedRecord<obd::VehicleOperationDataModel>& item, VehicleOperationFetch fetch,
                              bool refresh)
{
    // The item and the member function must belong together, as the item stores whatever `fetch`
    // returns. After a refresh that finds nothing the caller gets null, yet the earlier record
    // stays in the item for calls without refresh.
    return item.get(refresh, [this, fetch] {
        return KeptWhenNotEmpty(m_diagnosticsService ? (m_diagnosticsService.get()->*fetch)()
                                                     : std::shared_ptr<obd::VehicleOperationDataModel>());
    });
}

std::shared_ptr<obd::VehicleOperationDataModel> DiagnosticsRepository::getVodEngineRunIdleTime(bool refresh)
{
    return getVod(m_vodEngineRunIdleTime, &obd::IDiagnosticsService::fetchVodEngineRunIdleTime, refresh);
}

std::shared_ptr<obd::VehicleOperationDataModel> DiagnosticsRepository::getVodFuelDistanceUsed(bool refresh)
{
    return getVod(m_vodFuelDistanceUsed, &obd::IDiagnosticsService::fetchVodDistanceFuelUsed, refresh);
}

std::shared_ptr<obd::VehicleOperationDataModel> DiagnosticsRepository::getVodPkeEoe(bool refresh)
{
    return getVod(m_vodPkeEoe, &obd::IDiagnosticsService::fetchVodPkeEoe, refresh);
}

std::shared_ptr<obd::VehicleOperationDataModel> DiagnosticsRepository::getVodPsa(bool refresh)
{
    return getVod(m_vodPsa, &obd::IDiagnosticsService::fetchVodPsa, refresh);
}

bool DiagnosticsRepository::isConnected() const
{
    return m_connectionService && m_connectionService->isConnected();
}

void DiagnosticsRepository::clearCache()
{
    // Each item is cleared under its own mutex, so there is no single moment at which the whole
    // cache empties. A list or record that is being fetched makes this call wait until the fetch
    // ends; for that reason it must not run on the fetching thread inside the fetch.
    m_readinessMonitorsSinceReset.clear();
    m_readinessMonitorsThisCycle.clear();
    m_diagnosticMonitors.clear();
    m_performanceCounters.clear();
    m_oxygenSensorLocations.clear();
    m_oxygenSensorMonitors.clear();
    m_oxygenSensorMonitorsComplete.clear();
    m_vodEngineRunIdleTime.clear();
    m_vodFuelDistanceUsed.clear();
    m_vodPkeEoe.clear();
    m_vodPsa.clear();
}

void DiagnosticsRepository::onConnectionOpened()
{
    clearCache();
}

void DiagnosticsRepository::onEcuChanged()
{
    // The items do not record which ECU their data came from, so none of it may outlive a change.
    clearCache();
}

void DiagnosticsRepository::onConnectionClosed()
{
    clearCache();
}

} // namespace tvn
