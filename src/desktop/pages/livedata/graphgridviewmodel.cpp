#include "pages/livedata/graphgridviewmodel.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <set>

#include "obd/ecus/iecumanager.h"
#include "obd/framework/parameteridentifier.h"
#include "pages/livedata/sensorgraphviewmodel.h"
#include "services/vehicles/vehicledescriptor.h"
#include "tvn/isnumeric.h"
#include "tvn/parametermodel.h"
#include "tvn/parameterrepository.h"
#include "tvn/sensormodel.h"

namespace torvane {

namespace {

using Items = QList<std::shared_ptr<SelectionItemViewModel>>;

const int kItemsMetaType = qRegisterMetaType<QList<std::shared_ptr<torvane::SelectionItemViewModel>>>();
const int kPlotItemMetaType = qRegisterMetaType<std::shared_ptr<torvane::PlotItemViewModel>>();
const int kSampleMetaType = qRegisterMetaType<std::shared_ptr<torvane::PlotDataModel>>();

// The numeric sensors of one parameter as the car reports them now. Blocks on
// the adapter: pool threads only.
Items loadSensors(const std::shared_ptr<tvn::ParameterRepository>& repository, int pid)
{
    Items items;
    const auto id = static_cast<obd::ParameterIdentifier::Id>(pid);
    if (!repository || !repository->getParameter(id))
        return items;
    for (const auto& sensor : repository->getValues(id, true)) {
        if (sensor && tvn::IsNumeric(sensor))
            items.append(buildSensorSelectionItemViewModel(sensor));
    }
    return items;
}

// A profile keeps the grid of an ECU as the uids of its cells in cell order,
// 0 for a cell without a sensor; the empty cells at the end are left out.
constexpr int kNoSensor = 0;

} // namespace

GraphGridViewModel::GraphGridViewModel(std::shared_ptr<tvn::ParameterRepository> repository,
                                       std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager)
    : m_repository(std::move(repository))
    , m_ecuManager(std::move(ecuManager))
    , m_vehicleManager(vehicleManager)
{
    Q_UNUSED(kItemsMetaType);
    Q_UNUSED(kPlotItemMetaType);
    Q_UNUSED(kSampleMetaType);
    if (m_vehicleManager)
        m_vehicleManager->addListener(this);
}

GraphGridViewModel::~GraphGridViewModel()
{
    if (m_vehicleManager)
        m_vehicleManager->removeListener(this);
    // Clears every run's flag before it waits: a run still polling ends
    // after its current pass.
    m_streams.finish();
}

bool GraphGridViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

QColor GraphGridViewModel::plotColor(int index)
{
    return plotItemColor(index);
}

void GraphGridViewModel::forgetLoads()
{
    for (int& tag : m_loadTags)
        ++tag;
}

void GraphGridViewModel::onEvent(const VehicleManagerEvent& event)
{
    if (event == VehicleChanged)
        emit vehicleChanged();
}

QList<int> GraphGridViewModel::selectedUids() const
{
    QList<int> uids(CELL_COUNT, -1);
    const auto ecu = m_ecuManager ? m_ecuManager->currentEcu() : nullptr;
    const auto vehicle =
        m_vehicleManager ? m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId()) : nullptr;
    if (!ecu || !vehicle)
        return uids;
    VehicleDescriptor::UidMap grid;
    vehicle->graphGrid(grid);
    const auto found = grid.find(ecu->id());
    if (found == grid.end())
        return uids;
    const std::vector<int>& kept = found->second;
    for (int index = 0; index < CELL_COUNT && index < static_cast<int>(kept.size()); ++index) {
        if (kept[static_cast<size_t>(index)] != kNoSensor)
            uids[index] = kept[static_cast<size_t>(index)];
    }
    return uids;
}

std::vector<int> GraphGridViewModel::chosenUids() const
{
    std::vector<int> uids;
    for (const int uid : selectedUids()) {
        if (uid != -1 && std::find(uids.begin(), uids.end(), uid) == uids.end())
            uids.push_back(uid);
    }
    return uids;
}

bool GraphGridViewModel::hasChosenSensor() const
{
    return isConnected() && !collectParameters(chosenUids()).empty();
}

QList<int> GraphGridViewModel::selectedPids() const
{
    QList<int> pids = selectedUids();
    for (int& id : pids) {
        if (id != -1)
            id = static_cast<int>(obd::Uid2Pid(id));
    }
    return pids;
}

void GraphGridViewModel::refresh()
{
    // The lists are rebuilt: what the cells asked for before is no longer wanted.
    forgetLoads();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    Items items;
    for (const auto pid : m_repository->getPids()) {
        const auto parameter = m_repository->getParameter(pid);
        if (!parameter || !tvn::IsNumeric(parameter))
            continue;
        items.append(buildParameterSelectionItemViewModel(parameter));
    }
    emit refreshed(items, selectedPids());
    emit busy(false);
}

void GraphGridViewModel::load(int index, int pid)
{
    if (index < 0 || index >= CELL_COUNT)
        return;
    const int selectedId = selectedUids().value(index, -1);
    const int tag = ++m_loadTags[index];
    auto* watcher = new QFutureWatcher<Items>(this);
    connect(watcher, &QFutureWatcher<Items>::finished, this, [this, watcher, index, selectedId, tag] {
        watcher->deleteLater();
        // The cell asked for another parameter since, or its lists went.
        if (m_loadTags.value(index) != tag)
            return;
        emit loaded(index, watcher->result(), selectedId);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &loadSensors, m_repository, pid));
}

void GraphGridViewModel::apply(int index, int uid)
{
    if (index < 0 || index >= CELL_COUNT)
        return;
    if (uid == -1) {
        // The blank entry: a sensor list still on its way is not wanted.
        ++m_loadTags[index];
    }
    const auto ecu = m_ecuManager ? m_ecuManager->currentEcu() : nullptr;
    const auto vehicle =
        m_vehicleManager ? m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId()) : nullptr;
    bool changed = false;
    if (ecu && vehicle) {
        VehicleDescriptor::UidMap grid;
        vehicle->graphGrid(grid);
        std::vector<int> cells = grid[ecu->id()];
        cells.resize(CELL_COUNT, kNoSensor);
        const int chosen = uid == -1 ? kNoSensor : uid;
        // A cell given back its own sensor (as every refresh does) writes nothing.
        changed = cells[static_cast<size_t>(index)] != chosen;
        if (changed) {
            cells[static_cast<size_t>(index)] = chosen;
            while (!cells.empty() && cells.back() == kNoSensor)
                cells.pop_back();
            if (cells.empty())
                grid.erase(ecu->id());
            else
                grid[ecu->id()] = cells;
            vehicle->setGraphGrid(grid);
            m_vehicleManager->saveVehicle(vehicle, false);
        }
    }
    // A sensor list that was still being read when Start came lands while
    // polling: the run started on the cell's former sensor, which the cell no
    // longer shows, and would never read the new one. It starts over on what
    // the cells show now.
    if (changed && m_polling)
        start();
    if (uid == -1 || !m_repository)
        return;
    const auto parameter = m_repository->getParameter(obd::Uid2Pid(uid));
    if (!parameter)
        return;
    const auto sensor = std::find_if(parameter->sensors.begin(), parameter->sensors.end(),
                                     [uid](const auto& s) { return s && s->uid == uid; });
    if (sensor == parameter->sensors.end() || !tvn::IsNumeric(*sensor))
        return;
    emit applied(index, makePlotItem(*sensor, plotColor(index)));
}

std::vector<std::shared_ptr<tvn::ParameterModel>>
GraphGridViewModel::collectParameters(const std::vector<int>& uids) const
{
    std::vector<std::shared_ptr<tvn::ParameterModel>> parameters;
    std::set<int> taken;
    for (const int uid : uids) {
        const auto pid = obd::Uid2Pid(uid);
        if (taken.count(static_cast<int>(pid)))
            continue;
        auto parameter = m_repository->getParameter(pid);
        if (!parameter || !tvn::IsNumeric(parameter))
            continue;
        taken.insert(static_cast<int>(pid));
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

void GraphGridViewModel::start()
{
    emit busy(true);
    if (!isConnected()) {
        m_polling = false;
        emit busy(false);
        return;
    }
    // Each chosen sensor once, in cell order: one shown in two cells is read once.
    std::vector<int> uids = chosenUids();
    auto parameters = collectParameters(uids);
    if (parameters.empty()) {
        // Nothing to poll: the end of this start is its own, so no older run
        // may report busy(false) after it either.
        m_streams.stop();
        m_polling = false;
        emit busy(false);
        return;
    }
    m_polling = true;
    m_streams.start([this, repository = m_repository, parameters = std::move(parameters),
                     uids = std::move(uids)](StreamTask& task) {
        streamPlotSamples(
            task, repository, parameters, uids,
            [this](int uid, std::shared_ptr<PlotDataModel> data) { emit updated(uid, std::move(data)); },
            [this](const ReadingChanges& changes) { emit readings(changes); });
        m_streams.endOnOwnerThread(this, task, [this] {
            m_polling = false;
            emit busy(false);
        });
    });
}

void GraphGridViewModel::stop()
{
    m_streams.stop();
    m_polling = false;
    emit busy(false);
}

} // namespace torvane
