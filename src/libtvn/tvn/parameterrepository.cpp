/*
 * Serves supported PIDs, parameter records and sensor values from three caches, asking the sensor
 * service only when a cache has no answer or a refresh is wanted. OBD library data is turned into
 * display models inside the fetch, so the caches hold finished records. The repository observes
 * the connection service and drops everything when a connection opens or closes or the ECU
 * changes.
 */
#include "tvn/parameterrepository.h"

#include <utility>

#include "tvn/parametermodelbuilder.h"
#include "tvn/sensormodelbuilder.h"

namespace tvn {

using Id = obd::ParameterIdentifier::Id;

ParameterRepository::Services ParameterRepository::build(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    // The sensor service gets the same connection service the repository observes, so the caches
    // are cleared by events of the link the reads use.
    Services services;
    services.connection = obd::ConnectionServiceBuilder::create(facade);
    services.sensor = obd::SensorServiceBuilder::create(facade, services.connection);
    return services;
}

ParameterRepository::ParameterRepository(const std::shared_ptr<obd::IObdTorvane>& facade)
    : ParameterRepository(build(facade))
{
}

ParameterRepository::ParameterRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                                         std::shared_ptr<obd::ISensorService> sensorService)
    : ParameterRepository(Services{std::move(connectionService), std::move(sensorService)})
{
}

ParameterRepository::ParameterRepository(Services services)
    : m_connectionService(std::move(services.connection))
    , m_sensorService(std::move(services.sensor))
{
    // Last: a repository that failed to build is never told of connections.
    if (m_connectionService)
        attachTo(m_connectionService.get());
}

ParameterRepository::~ParameterRepository()
{
    // Detaches while the caches that the callbacks clear still exist, as members are destroyed
    // after this body.
    if (m_connectionService)
        detachFrom(m_connectionService.get());
}

std::vector<Id> ParameterRepository::getPids()
{
    // Never refreshes: a list once read stays until clearCache.
    return m_pids.get(false, [this] {
        Fetched<std::vector<Id>> answer;
        if (m_sensorService)
            answer.value = m_sensorService->fetchSupportedPids();
        // Every ECU supports some PIDs: an empty list was not read.
        if (answer.value.empty())
            answer.outcome = FetchOutcome::Failed;
        return answer;
    });
}

std::shared_ptr<ParameterModel> ParameterRepository::getParameter(Id id)
{
    return m_parameters.get(id, false, [this, id] {
        Fetched<std::shared_ptr<ParameterModel>> answer;
        auto data = m_sensorService ? m_sensorService->fetchParameter(id) : nullptr;
        if (data)
            answer.value = ParameterModelBuilder::build(data);
        // With no data the answer is null but the outcome stays Read: a keyed item does not store
        // it, so the next call asks again.
        return answer;
    });
}

std::vector<std::shared_ptr<SensorModel>> ParameterRepository::getValues(Id id, bool refresh)
{
    // A refresh that fails returns an empty list, yet the values stored earlier stay for later
    // calls without refresh.
    return m_values.get(id, refresh, [this, id] {
        Fetched<std::vector<std::shared_ptr<SensorModel>>> answer;
        if (m_sensorService) {
            for (const auto& data : m_sensorService->fetchValues(id)) {
                // Null records are skipped: three records with one null give two sensors, and only
                // a list left empty counts as failed.
                if (data)
                    answer.value.push_back(SensorModelBuilder::build(data));
            }
        }
        // A read always yields the parameter's values.
        if (answer.value.empty())
            answer.outcome = FetchOutcome::Failed;
        return answer;
    });
}

bool ParameterRepository::isConnected() const
{
    return m_connectionService && m_connectionService->isConnected();
}

void ParameterRepository::clearCache()
{
    m_pids.clear();
    m_parameters.clear();
    m_values.clear();
}

void ParameterRepository::onConnectionOpened()
{
    clearCache();
}

void ParameterRepository::onEcuChanged()
{
    clearCache();
}

void ParameterRepository::onConnectionClosed()
{
    clearCache();
}

} // namespace tvn
