/*
 * Turns the sensors chosen for the current vehicle and ECU into table rows and reads their values
 * in a loop on a pool task. Both load and start resolve the choice through selectedIds and
 * parameters, then compare it with the recording in m_recorded to decide whether m_dataLog is kept
 * or replaced. The task works on copies handed to it at the start, so a later change of choice
 * does not alter a run under way; it logs each read before it signals the row and the changes
 * found in it.
 */
#include "pages/livedata/sensorviewmodel.h"

#include <algorithm>
#include <map>

#include "obd/ecus/iecumanager.h"
#include "pages/livedata/sensordatalog.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/parametermodelbuilder.h"
#include "tvn/parameterrepository.h"

namespace torvane {

namespace {

// Initialising this constant is what registers the type; the id it holds is not used for anything
// else.
const int kParameterItemMetaType = qRegisterMetaType<std::shared_ptr<torvane::ParameterItemViewModel>>();

} // namespace

SensorViewModel::SensorViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                                 std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager)
    : m_parameterRepository(std::move(parameterRepository))
    , m_ecuManager(std::move(ecuManager))
    , m_vehicleManager(vehicleManager)
{
    Q_UNUSED(kParameterItemMetaType);
    if (m_vehicleManager)
        m_vehicleManager->addListener(this);
}

SensorViewModel::~SensorViewModel()
{
    // Events are cut off first. The polling task captures this, so the streams are finished while
    // the other members still exist.
    if (m_vehicleManager)
        m_vehicleManager->removeListener(this);
    m_streams.finish();
}

void SensorViewModel::onEvent(const VehicleManagerEvent& event)
{
    if (event == VehicleChanged)
        emit vehicleChanged();
}

bool SensorViewModel::isConnected() const
{
    return m_parameterRepository && m_parameterRepository->isConnected();
}

bool SensorViewModel::hasChosenSensor() const
{
    // The connection test must come first: parameters uses the repository without a null check.
    return isConnected() && !parameters(selectedIds()).empty();
}

// Empty when a link of the chain is absent: a manager, the vehicle, the ECU, or an entry for that
// ECU in the vehicle's sensor map.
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
    // unique drops adjacent repeats alone, so the ids are sorted first: {12, 5, 12} becomes {5,
    // 12, 12}, then {5, 12}. The fixed order also lets isRecording compare two choices whatever
    // order they were made in.
    std::sort(ids.begin(), ids.end());
    // A repeated id (older or edited settings) gets one row and one column.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Needs a repository, which the callers make sure of through isConnected. An id without a model is
// dropped, so the result can be shorter than ids, in the same order.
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

SensorViewModel::Recorded
SensorViewModel::recorded(const std::vector<std::shared_ptr<tvn::ParameterModel>>& models) const
{
    Recorded what;
    if (m_ecuManager)
        what.ecu = m_ecuManager->currentEcu();
    // Taken from the models and not from the stored choice: an id that gave no model does not
    // count as a change of what is recorded.
    for (const auto& model : models)
        what.ids.push_back(model->pid);
    return what;
}

bool SensorViewModel::isRecording(const Recorded& what) const
{
    if (!m_dataLog || what.ids != m_recorded.ids)
        return false;
    // A vanished ECU (closed connection) never matches, nor does an empty one.
    const auto ecu = what.ecu.lock();
    return ecu && ecu == m_recorded.ecu.lock();
}

// The log and its description change together, since isRecording judges the one by the other. The
// old log lives on as long as a running poll or an export still shares it.
void SensorViewModel::newRecording(const std::vector<std::shared_ptr<tvn::ParameterModel>>& models, Recorded what)
{
    m_dataLog = std::make_shared<SensorDataLog>(models);
    m_recorded = std::move(what);
}

void SensorViewModel::load()
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    // With two entries logged and one more sensor chosen, isRecording is false but entryCount is
    // 2, so the old log stays here; start would replace it.
    const auto models = parameters(selectedIds());
    auto what = recorded(models);
    // A mere show keeps the recording; a change keeps one with values in it
    // until the next start.
    if (!isRecording(what) && (!m_dataLog || m_dataLog->entryCount() == 0))
        newRecording(models, std::move(what));
    for (const auto& model : models) {
        if (auto item = buildItem(model))
            emit updated(item);
    }
    emit busy(false);
}

// Once polling begins, busy stays true when this returns. The matching false comes from stop or
// from the end of poll.
void SensorViewModel::start()
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    auto models = parameters(selectedIds());
    if (models.empty()) {
        // Nothing to poll: this start ends here, and a run still finishing
        // its last pass ends with it.
        m_streams.stop();
        emit busy(false);
        return;
    }
    auto what = recorded(models);
    if (!isRecording(what))
        newRecording(models, std::move(what));

    // The captures are copies, so a newRecording made later does not redirect this run's values
    // into the new log. The models are moved from here because newRecording above still needs
    // them.
    m_streams.start([this, repository = m_parameterRepository, models = std::move(models),
                     log = m_dataLog](StreamTask& task) { poll(task, repository, models, log); });
}

void SensorViewModel::stop()
{
    m_streams.stop();
    emit busy(false);
}

QString SensorViewModel::csvText() const
{
    return m_dataLog ? m_dataLog->toCsv() : QString();
}

// Runs on a pool thread, hence the repository, models and log as arguments instead of the members,
// which the owner may replace meanwhile. After a stop the pass goes on to its last model: values
// still reach the log, but rows and changes are no longer sent.
void SensorViewModel::poll(StreamTask& task, const std::shared_ptr<tvn::ParameterRepository>& repository,
                           const std::vector<std::shared_ptr<tvn::ParameterModel>>& models,
                           const std::shared_ptr<SensorDataLog>& log)
{
    ReadingWatch watch(models, {});
    while (task.running()) {
        bool readSomething = false;
        for (const auto& model : models) {
            const auto values = repository->getValues(model->pid, true);
            readSomething = readSomething || !values.empty();
            if (log)
                log->add(values);
            auto item = buildItem(tvn::ParameterModelBuilder::build(model->pid, model->name, values));
            if (item && task.running())
                emit updated(item);
            const ReadingChanges changes = watch.record(model->pid, values);
            if (!changes.isEmpty() && task.running())
                emit readings(changes);
        }
        // Passes follow each other without a gap while at least one model gives values. A pass in
        // which none did waits here, or the loop would spin on a silent car.
        if (!readSomething)
            task.pause();
    }
    m_streams.endOnOwnerThread(this, task, [this] { emit busy(false); });
}

} // namespace torvane
