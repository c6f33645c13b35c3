#pragma once

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

#include "pages/livedata/readingwatch.h"
#include "services/vehicles/ivehiclemanager.h"
#include "ui/plot/plotdatamodel.h"
#include "ui/plot/plotitemviewmodel.h"
#include "ui/util/streamtasks.h"
#include "ui/widgets/selectionitemviewmodel.h"

namespace obd {
class IEcuManager;
}

namespace tvn {
class ParameterRepository;
struct ParameterModel;
} // namespace tvn

namespace torvane {

// The data of the graph grid: the numeric parameters of the current ECU, the
// numeric sensors of a chosen parameter, each cell's choice kept per ECU in
// the current vehicle profile (the session's unnamed one without a current
// profile), and the polling of the chosen sensors on the global thread pool
// while started.
//
// Every polling run has its own stop flag; a run started while an older one
// still finishes its pass waits for it, so there is never more than one
// poller, and only the newest run's end reaches the page as busy(false). The
// sensor list of a load is dropped when the cell has since asked for another.
class GraphGridViewModel : public QObject, public vantrel::IEventListener<VehicleManagerEvent> {
    Q_OBJECT
public:
    static constexpr int CELL_COUNT = 4;

    GraphGridViewModel(std::shared_ptr<tvn::ParameterRepository> repository,
                       std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager);
    ~GraphGridViewModel() override;

    bool isConnected() const;
    // Some cell shows a numeric sensor of the car: a start has something to read.
    bool hasChosenSensor() const;
    // Lists the numeric parameters with each cell's remembered parameter.
    // Answers from the repository's cache: no adapter traffic.
    void refresh();
    // Reads the numeric sensors of the parameter on the pool; they come back
    // through loaded() with the cell's remembered sensor.
    void load(int index, int pid);
    // Keeps the cell's sensor under the current ECU (-1: none) in the vehicle
    // profile and, for a sensor, describes its series. A changed choice while
    // polling starts the polling over on the cells' sensors.
    void apply(int index, int uid);
    void start();
    // Returns at once; the running pass still makes its reads, but sends
    // nothing more.
    void stop();

    // The series colour of a cell: six colours, then black.
    static QColor plotColor(int index);

    // Runs inside the vehicle manager's notify (GUI thread, its lock held):
    // a profile that became current or went is passed on as vehicleChanged.
    void onEvent(const VehicleManagerEvent& event) override;

signals:
    void busy(bool busy);
    // The current vehicle profile changed: the cells' choices may have, too.
    // Connect it queued (the manager's lock is held while it is sent).
    void vehicleChanged();
    void refreshed(QList<std::shared_ptr<torvane::SelectionItemViewModel>> items, QList<int> selectedIds);
    void loaded(int index, QList<std::shared_ptr<torvane::SelectionItemViewModel>> items, int selectedId);
    void applied(int index, std::shared_ptr<torvane::PlotItemViewModel> item);
    void updated(int uid, std::shared_ptr<torvane::PlotDataModel> data);
    // Which chosen sensors' values stopped or came again (see ReadingWatch).
    void readings(torvane::ReadingChanges changes);

private:
    // The kept uid of every cell under the current ECU (-1: none).
    QList<int> selectedUids() const;
    // Each chosen uid once, in cell order.
    std::vector<int> chosenUids() const;
    QList<int> selectedPids() const;
    std::vector<std::shared_ptr<tvn::ParameterModel>> collectParameters(const std::vector<int>& uids) const;
    // Drops the sensor lists still on their way to every cell.
    void forgetLoads();

    std::shared_ptr<tvn::ParameterRepository> m_repository;
    std::shared_ptr<obd::IEcuManager> m_ecuManager;
    IVehicleManager* m_vehicleManager;
    StreamTasks m_streams;
    // Per cell: the number of its newest load; older answers are dropped.
    QList<int> m_loadTags = QList<int>(CELL_COUNT, 0);
    // A polling run is on, as far as the page is told (GUI thread).
    bool m_polling = false;
};

} // namespace torvane
