/*
 * Supplies the graph dialog with its parameters, stored choice and sensor lists, and writes the
 * choice back. load answers from data at hand, within the call, whereas loadSensors starts a pool
 * task whose result returns to the GUI thread through a QFutureWatcher. That task is static and
 * gets the repository and the parameter id by value, so it shares no members with this object.
 * load and save address the same place in the profile: the graph map's entry for the current ECU's
 * id.
 */
#include "pages/livedata/graphconfigurationviewmodel.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <vector>

#include "common/tracelogger.h"
#include "obd/ecus/iecumanager.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "tvn/isnumeric.h"
#include "tvn/parameterrepository.h"

namespace torvane {

namespace {

using Pid = obd::ParameterIdentifier::Id;
using SensorItems = QList<std::shared_ptr<SensorItemViewModel>>;

// The filter load passes to offeredParameters: one numeric sensor is enough for a parameter to be
// offered, and null entries are skipped. loadSensorsTask applies the same test to each sensor, so
// the others do not show up in the dialog.
bool hasNumericSensor(const tvn::ParameterModel& parameter)
{
    for (const auto& sensor : parameter.sensors) {
        if (sensor && tvn::IsNumeric(sensor))
            return true;
    }
    return false;
}

} // namespace

GraphConfigurationViewModel::GraphConfigurationViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                                                         std::shared_ptr<obd::IEcuManager> ecuManager,
                                                         IVehicleManager* vehicleManager, QObject* parent)
    : SensorChoiceViewModel(std::move(parameterRepository), std::move(ecuManager), vehicleManager, parent)
{
}

// Running sensor reads hold their own reference to the repository, so nothing
// here waits for them: closing the dialog never blocks on the adapter.
GraphConfigurationViewModel::~GraphConfigurationViewModel() = default;

void GraphConfigurationViewModel::load()
{
    const auto parameters = offeredParameters(hasNumericSensor);

    // The stored list as the user saved it: neither checked against the
    // offered sensors nor cut to the limit.
    QList<int> selectedUids;
    // Without an ECU, a vehicle manager, a profile or an entry for this ECU, the list stays empty
    // and loaded is still emitted, so the dialog gets its parameters either way.
    const auto ecu = currentEcu();
    if (ecu && m_vehicleManager) {
        if (const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId())) {
            VehicleDescriptor::UidMap graph;
            vehicle->graph(graph);
            const auto found = graph.find(ecu->id());
            if (found != graph.end()) {
                for (const int uid : found->second)
                    selectedUids.append(uid);
            }
        }
    }
    emit loaded(parameters, selectedUids);
}

void GraphConfigurationViewModel::loadSensors(int pid)
{
    // Set and compared on the GUI thread, so it needs no lock. After calls for 12 and then 13, the
    // list of 12 finds 13 here and is dropped, whichever read ends first.
    m_requestedPid = pid;
    auto* watcher = new QFutureWatcher<SensorItems>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, pid] {
        watcher->deleteLater();
        // A list that ends after another parameter was chosen belongs to that
        // earlier parameter: dropped.
        if (pid != m_requestedPid)
            return;
        emit updated(watcher->result());
    });
    // Set after the connect, so that a read that ends at once cannot finish before anyone listens.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &GraphConfigurationViewModel::loadSensorsTask,
                                         m_parameterRepository, pid));
}

SensorItems GraphConfigurationViewModel::loadSensorsTask(const std::shared_ptr<tvn::ParameterRepository>& repository,
                                                         int pid)
{
    SensorItems sensors;
    if (!repository)
        return sensors;
    // An exception leaving the task would be thrown again by watcher->result() on the GUI thread,
    // so failures are logged here and turn into an empty list.
    try {
        const Pid id = static_cast<Pid>(pid);
        if (!repository->getParameter(id))
            return sensors;
        for (const auto& sensor : repository->getValues(id, true)) {
            if (sensor && tvn::IsNumeric(sensor))
                sensors.append(buildSensorItemViewModel(sensor));
        }
    } catch (const std::exception& e) {
        LOG_ERROR << "Failed to read the sensors of " << pid << ": " << e.what();
        // Sensors collected before the failure are dropped too: the dialog shows a full list or
        // none, and with none addSensor has no entry to add.
        sensors.clear();
    } catch (...) {
        LOG_ERROR << "Failed to read the sensors of " << pid;
        sensors.clear();
    }
    return sensors;
}

void GraphConfigurationViewModel::save(const QList<int>& uids)
{
    const auto ecu = currentEcu();
    if (!ecu || !m_vehicleManager)
        return;
    // Without a current profile: the session's unnamed one, never stored.
    const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId());
    if (!vehicle)
        return;
    // The map is read first and one entry replaced, so the choices kept for the profile's other
    // ECUs survive. An empty uid list is stored as an empty entry.
    VehicleDescriptor::UidMap graph;
    vehicle->graph(graph);
    graph[ecu->id()] = std::vector<int>(uids.cbegin(), uids.cend());
    vehicle->setGraph(graph);
    m_vehicleManager->saveVehicle(vehicle, true);
}

} // namespace torvane
