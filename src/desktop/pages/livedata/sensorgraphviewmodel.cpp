/*
 * Turns the graph selection stored with the current vehicle into curves and live samples for a
 * plot page. The selected uids for the current ECU are resolved to parameters on the calling
 * thread, and the slow repository reads then run in background tasks that work on their own copies
 * of both lists. A refresh builds the list of curves once, while a stream polls the same
 * parameters until it is stopped and sends one sample per selected value. Results go back as
 * signals, and busy brackets each of these operations.
 */
#include "pages/livedata/sensorgraphviewmodel.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "obd/ecus/iecumanager.h"
#include "obd/framework/parameteridentifier.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "tvn/measurementunitstring.h"
#include "tvn/parametermodel.h"
#include "tvn/parameterrepository.h"
#include "tvn/sensormodel.h"

namespace torvane {

namespace {

// Registered while the program loads, so that signals carrying these types can be queued from a
// background thread to the page's thread.
const int kItemMetaType = qRegisterMetaType<std::shared_ptr<torvane::PlotItemViewModel>>();
const int kItemListMetaType = qRegisterMetaType<QList<std::shared_ptr<torvane::PlotItemViewModel>>>();
const int kSampleMetaType = qRegisterMetaType<std::shared_ptr<torvane::PlotDataModel>>();

bool contains(const std::vector<int>& uids, int uid)
{
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

// Whole-number axis ends around the limits: a fractional end moves outwards.
int lowerEnd(int min)
{
    // The cast to int and trunc both go towards zero: 0 gives -0.99 and stays 0, -40 gives -40.99
    // and stays -40, while 10 gives 9.01 and becomes 9.
    return static_cast<int>(std::trunc(static_cast<float>(min) - 0.99f));
}

int upperEnd(int max)
{
    // Mirrors lowerEnd: 100 gives 100.99 and stays 100, while -5 gives -4.01 and becomes -4.
    return static_cast<int>(std::trunc(static_cast<float>(max) + 0.99f));
}

} // namespace

QColor plotItemColor(int index)
{
    // Made once, on whichever thread first builds a list.
    static const std::array<QColor, 6> colors{QColor(0, 87, 177, 255), QColor(Qt::darkGreen),  QColor(Qt::darkMagenta),
                                              QColor(Qt::darkRed),     QColor(Qt::darkYellow), QColor(Qt::darkCyan)};
    // Six curves get a colour of their own; the seventh (index 6) and later ones are all black.
    if (index < 0 || index >= static_cast<int>(colors.size()))
        return QColor(Qt::black);
    return colors[static_cast<size_t>(index)];
}

std::shared_ptr<PlotItemViewModel> makePlotItem(const std::shared_ptr<tvn::SensorModel>& sensor, const QColor& color)
{
    auto item = std::make_shared<PlotItemViewModel>();
    if (!sensor)
        return item;
    item->uid = sensor->uid;
    // Without limits the item keeps its default range.
    if (sensor->limits) {
        item->minimum = lowerEnd(sensor->limits->min);
        item->maximum = upperEnd(sensor->limits->max);
    }
    item->color = color;
    return item;
}

std::shared_ptr<PlotItemViewModel> makePlotItem(const std::shared_ptr<tvn::ParameterModel>& parameter,
                                                const std::shared_ptr<tvn::SensorModel>& sensor, const QColor& color)
{
    auto item = makePlotItem(sensor, color);
    if (!parameter || !sensor)
        return item;
    QString label = QString::fromStdString(parameter->name);
    // The description is needed only to tell several sensors of one parameter apart. Both texts go
    // into one arg call, so a "%2" inside the name is not replaced in turn.
    if (parameter->sensors.size() >= 2)
        label = QStringLiteral("%1 / %2").arg(label, QString::fromStdString(sensor->description));
    // Unit 0 leaves out the brackets altogether.
    if (sensor->unit != 0) {
        label += QStringLiteral(" [") + QString::fromStdString(tvn::ConvertMeasurementUnitToString(sensor->unit)) +
                 QStringLiteral("]");
    }
    item->label = label;
    return item;
}

// Runs on a pool thread and touches only its arguments. The parameters must not be null, which
// graphedParameters ensures. Curves follow the order of the parameters, then that of the values
// read.
QList<std::shared_ptr<PlotItemViewModel>>
buildPlotItems(const std::shared_ptr<tvn::ParameterRepository>& repository,
               const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters, const std::vector<int>& uids)
{
    QList<std::shared_ptr<PlotItemViewModel>> items;
    if (!repository)
        return items;
    for (const auto& parameter : parameters) {
        for (const auto& sensor : repository->getValues(parameter->pid, true)) {
            if (!sensor || !sensor->limits || !contains(uids, sensor->uid))
                continue;
            // The colour index is the number of curves so far, so skipped sensors use up no
            // colour: if the first of three is skipped, the other two get colours 0 and 1.
            items.append(makePlotItem(parameter, sensor, plotItemColor(static_cast<int>(items.size()))));
        }
    }
    return items;
}

// Polls until the task is stopped, calling send and report on the task's own thread. The
// repository must not be null; start ensures this through isConnected.
void streamPlotSamples(StreamTask& task, const std::shared_ptr<tvn::ParameterRepository>& repository,
                       const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters,
                       const std::vector<int>& uids,
                       const std::function<void(int uid, std::shared_ptr<PlotDataModel> data)>& send,
                       const std::function<void(const ReadingChanges& changes)>& report)
{
    ReadingWatch watch(parameters, uids);
    while (task.running()) {
        bool readSomething = false;
        for (const auto& parameter : parameters) {
            const auto values = repository->getValues(parameter->pid, true);
            readSomething = readSomething || !values.empty();
            for (const auto& sensor : values) {
                // Leaves only the sensor loop, which is why the report below asks again whether
                // the task still runs.
                if (!task.running())
                    break;
                if (!sensor || !sensor->value || !contains(uids, sensor->uid))
                    continue;
                send(sensor->uid, PlotDataModel::fromValue(sensor->value));
            }
            // Empty reads are recorded too, not just those that brought values.
            const ReadingChanges changes = watch.record(parameter->pid, values);
            if (!changes.isEmpty() && task.running())
                report(changes);
        }
        // Waits only when a whole round brought nothing, so one answering parameter keeps the
        // polling at full speed. An empty parameter list also ends up here instead of spinning.
        if (!readSomething)
            task.pause();
    }
}

SensorGraphViewModel::SensorGraphViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                                           std::shared_ptr<obd::IEcuManager> ecuManager,
                                           IVehicleManager* vehicleManager)
    : m_parameterRepository(std::move(parameterRepository))
    , m_ecuManager(std::move(ecuManager))
    , m_vehicleManager(vehicleManager)
{
    Q_UNUSED(kItemMetaType);
    Q_UNUSED(kItemListMetaType);
    Q_UNUSED(kSampleMetaType);
    if (m_vehicleManager)
        m_vehicleManager->addListener(this);
}

SensorGraphViewModel::~SensorGraphViewModel()
{
    if (m_vehicleManager)
        m_vehicleManager->removeListener(this);
    // The streaming task emits through this object, so it has to end before the members go.
    m_streams.finish();
}

void SensorGraphViewModel::onEvent(const VehicleManagerEvent& event)
{
    if (event == VehicleChanged)
        emit vehicleChanged();
}

bool SensorGraphViewModel::isConnected() const
{
    return m_parameterRepository && m_parameterRepository->isConnected();
}

// Looked up afresh on each call, so a changed selection, vehicle or ECU counts at once. A missing
// link in the chain gives an empty list.
std::vector<int> SensorGraphViewModel::graphedUids() const
{
    if (!m_vehicleManager || !m_ecuManager)
        return {};
    const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId());
    if (!vehicle)
        return {};
    VehicleDescriptor::UidMap graph;
    vehicle->graph(graph);
    const auto ecu = m_ecuManager->currentEcu();
    if (!ecu)
        return {};
    const auto found = graph.find(ecu->id());
    if (found == graph.end())
        return {};
    return found->second;
}

std::vector<std::shared_ptr<tvn::ParameterModel>>
SensorGraphViewModel::graphedParameters(const std::vector<int>& uids) const
{
    std::vector<std::shared_ptr<tvn::ParameterModel>> result;
    if (!m_parameterRepository)
        return result;
    // Two selected uids can belong to one parameter, which must be polled only once per round.
    std::unordered_set<int> taken;
    for (const int uid : uids) {
        const auto pid = obd::Uid2Pid(uid);
        if (taken.count(static_cast<int>(pid)))
            continue;
        auto parameter = m_parameterRepository->getParameter(pid);
        if (!parameter)
            continue;
        const auto sensor = std::find_if(parameter->sensors.begin(), parameter->sensors.end(),
                                         [uid](const auto& s) { return s && s->uid == uid; });
        if (sensor == parameter->sensors.end() || !(*sensor)->limits)
            continue;
        // Marked only after a uid has passed: if the first uid of a parameter has no limits, a
        // second one that has them can still bring the parameter in.
        taken.insert(static_cast<int>(pid));
        result.push_back(std::move(parameter));
    }
    return result;
}

bool SensorGraphViewModel::hasGraphedSensor() const
{
    return !graphedParameters(graphedUids()).empty();
}

void SensorGraphViewModel::refresh()
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    const auto uids = graphedUids();
    auto parameters = graphedParameters(uids);
    // Taken before the task starts, so that a later refresh makes this result stale whichever
    // finishes first.
    const int generation = m_refreshes.next();

    using Items = QList<std::shared_ptr<PlotItemViewModel>>;
    auto* watcher = new QFutureWatcher<Items>(this);
    connect(watcher, &QFutureWatcher<Items>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A newer refresh is on its way, or the car went while this one read:
        // these series are not the current ECU's.
        if (!m_refreshes.isCurrent(generation) || !isConnected())
            return;
        emit refreshed(watcher->result());
    });
    // Set after the connect, so the finish cannot be missed. The task gets copies and a shared
    // repository, never this object, so it may outlive the view model.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &buildPlotItems, m_parameterRepository,
                                         std::move(parameters), uids));
    emit busy(false);
}

void SensorGraphViewModel::start()
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    auto uids = graphedUids();
    auto parameters = graphedParameters(uids);

    // The lists are fixed for the whole stream; a new selection takes effect at the next start.
    m_streams.start([this, repository = m_parameterRepository, parameters = std::move(parameters),
                     uids = std::move(uids)](StreamTask& task) {
        streamPlotSamples(
            task, repository, parameters, uids,
            [this](int uid, std::shared_ptr<PlotDataModel> data) { emit updated(uid, std::move(data)); },
            [this](const ReadingChanges& changes) { emit readings(changes); });
        m_streams.endOnOwnerThread(this, task, [this] { emit busy(false); });
    });
}

void SensorGraphViewModel::stop()
{
    m_streams.stop();
    // Sent without relying on the task's own end, so the page also leaves its busy state when no
    // stream was running.
    emit busy(false);
}

} // namespace torvane
