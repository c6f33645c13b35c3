/*
 * Reads the selected sensors of the current vehicle and control unit, as a list once or in a loop
 * on a pool thread. load() builds the items and a new data log; start() launches poll(), which
 * logs the values and emits an item per model until its task is stopped. Tasks and futures are
 * kept in two lists with matching indexes, and a generation number tells the newest task from
 * those it replaced.
 */
#include "sensorviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "iecumanager.h"
#include "ivehiclemanager.h"
#include "parametermodelbuilder.h"
#include "parameterrepository.h"
#include "sensordatalog.h"

namespace torvane {

namespace {

// Pause after a pass that read nothing, so an empty selection or a silent
// car does not spin a core.

const int kItemMetaType = qRegisterMetaType<std::shared_ptr<torvane::ParameterItemViewModel>>();

} // namespace

SensorViewModel::SensorViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                                 std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager)
    : m_parameterRepository(std::move(parameterRepository))
    , m_ecuManager(std::move(ecuManager))
    , m_vehicleManager(vehicleManager)
{
    // The constant's initialiser registers the item type, which signals queued from the poll
    // thread to another thread need.
    Q_UNUSED(kItemMetaType);
}

// poll() runs on this object, so the flags are set first and then every pass is waited for before
// the members go.
SensorViewModel::~SensorViewModel()
{
    for (const auto& task : m_tasks)
        task->stop();
    for (QFuture<void>& future : m_futures)
        future.waitForFinished();
}

bool SensorViewModel::isConnected() const
{
    return m_parameterRepository && m_parameterRepository->isConnected();
}

// Any missing link, from the vehicle manager down to the unit's entry in the sensor map, gives an
// empty selection.
std::vector<obd::ParameterIdentifier::Id> SensorViewModel::selectedIds() const
{
    if (!m_vehicleManager || !m_ecuManager)
        return {};
    const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId());
    if (!vehicle)
        return {};
    VehicleDescriptor::SensorMap sensors;
    vehicle->sensors(sensors);
    const auto ecu = m_ecuManager->currentEcu();
    if (!ecu)
        return {};
    const auto found = sensors.find(ecu->id());
    if (found == sensors.end())
        return {};
    std::vector<obd::ParameterIdentifier::Id> ids = found->second;
    // unique() drops only neighbouring repeats, hence the sort: 12, 5, 12 becomes 5, 12.
    std::sort(ids.begin(), ids.end());
    // A repeated id (older or edited settings) gets one row and one column.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Ids without a model are skipped, so the result can be shorter than the list. The repository must
// not be null: callers check isConnected() first.
std::vector<std::shared_ptr<tvn::ParameterModel>>
SensorViewModel::parameters(const std::vector<obd::ParameterIdentifier::Id>& ids) const
{
    std::vector<std::shared_ptr<tvn::ParameterModel>> result;
    for (const auto id : ids) {
        if (auto model = m_parameterRepository->getParameter(id))
            result.push_back(std::move(model));
    }
    return result;
}

std::shared_ptr<ParameterItemViewModel> SensorViewModel::buildItem(const std::shared_ptr<tvn::ParameterModel>& model)
{
    if (!model)
        return {};
    return buildParameterItemViewModel(model, true);
}

void SensorViewModel::load()
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    const auto models = parameters(selectedIds());
    m_dataLog = std::make_shared<SensorDataLog>(models);
    for (const auto& model : models) {
        if (auto item = buildItem(model))
            emit updated(item);
    }
    emit busy(false);
}

void SensorViewModel::start()
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    auto models = parameters(selectedIds());
    // A log from load() or an earlier start is reused, so stopping and starting again continues
    // it.
    if (!m_dataLog)
        m_dataLog = std::make_shared<SensorDataLog>(models);

    // The newest earlier task, which may still be finishing a stopped pass.
    QFuture<void> previous = m_futures.isEmpty() ? QFuture<void>() : m_futures.last();
    // Waiting for the newest task is enough, because that one waited for its own predecessor
    // before reading.
    for (const auto& task : m_tasks)
        task->stop();
    auto task = std::make_shared<Task>(++m_generation);
    m_tasks.append(task);
    // Finished tasks' flags are no longer needed.
    for (int i = static_cast<int>(m_futures.size()) - 1; i >= 0; --i) {
        // The new task is already last in m_tasks but has no future yet, so equal indexes still
        // belong together: with two futures and three tasks, only tasks 0 and 1 can go. Running
        // backwards keeps the remaining indexes valid.
        if (m_futures.at(i).isFinished()) {
            m_futures.removeAt(i);
            m_tasks.removeAt(i);
        }
    }
    m_futures.append(QtConcurrent::run(QThreadPool::globalInstance(), &SensorViewModel::poll, this, task, previous,
                                       m_parameterRepository, std::move(models), m_dataLog));
}

void SensorViewModel::stop()
{
    for (const auto& task : m_tasks)
        task->stop();
    emit busy(false);
}

QString SensorViewModel::csvText() const
{
    return m_dataLog ? m_dataLog->toCsv() : QString();
}

// Runs on a pool thread with the models and log handed over at the start; a changed selection
// needs another start().
void SensorViewModel::poll(std::shared_ptr<Task> task, QFuture<void> previous,
                           std::shared_ptr<tvn::ParameterRepository> repository,
                           std::vector<std::shared_ptr<tvn::ParameterModel>> models, std::shared_ptr<SensorDataLog> log)
{
    // Never two readers: let the stopped task finish its pass first.
    previous.waitForFinished();
    while (task->running()) {
        bool readSomething = false;
        for (const auto& model : models) {
            const auto values = repository->getValues(model->pid, true);
            readSomething = readSomething || !values.empty();
            if (log)
                log->add(values);
            auto item = buildItem(tvn::ParameterModelBuilder::build(model->pid, model->name, values));
            // Checked again because a read can outlast a stop: the values are already logged, but
            // no item follows.
            if (item && task->running())
                emit updated(item);
        }
        if (!readSomething)
            task->pause();
    }
    // A replaced task stays silent: if task 1 ends after start() raised the generation to 2, it
    // must not clear the new task's busy state.
    if (m_generation.load() == task->generation)
        emit busy(false);
}

} // namespace torvane
