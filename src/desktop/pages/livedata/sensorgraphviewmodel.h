#pragma once

#include <QColor>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "pages/livedata/readingwatch.h"
#include "services/vehicles/ivehiclemanager.h"
#include "ui/plot/plotdatamodel.h"
#include "ui/plot/plotitemviewmodel.h"
#include "ui/util/loadtoken.h"
#include "ui/util/streamtasks.h"

namespace obd {
class IEcuManager;
}

namespace tvn {
class ParameterRepository;
struct ParameterModel;
struct SensorModel;
} // namespace tvn

namespace torvane {

// The series of a graphed value: "name" (or "name / description" for a
// parameter with several values) and " [unit]" unless the value has no unit;
// the axis range is the sensor's limits, widened to whole numbers.
std::shared_ptr<PlotItemViewModel> makePlotItem(const std::shared_ptr<tvn::ParameterModel>& parameter,
                                                const std::shared_ptr<tvn::SensorModel>& sensor, const QColor& color);
// The same without a label (the graph grid names its graphs elsewhere).
std::shared_ptr<PlotItemViewModel> makePlotItem(const std::shared_ptr<tvn::SensorModel>& sensor, const QColor& color);

// The colour of the series at this position of a list: six colours, then black.
QColor plotItemColor(int index);

// Reads every parameter once and makes a series of each of its numeric values
// whose uid is graphed, grouped by parameter in list order. A parameter whose
// read fails gives none. Blocks on the adapter: pool threads only.
QList<std::shared_ptr<PlotItemViewModel>>
buildPlotItems(const std::shared_ptr<tvn::ParameterRepository>& repository,
               const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters, const std::vector<int>& uids);

// The loop of a streaming run: reads the parameters in turn, back to back,
// and hands every value of a graphed uid to send, until the task stops; a
// pass that read nothing (the link is going) pauses instead of spinning.
// Whether the graphed values are current goes to report as it changes.
// Blocks on the adapter: pool threads only.
void streamPlotSamples(StreamTask& task, const std::shared_ptr<tvn::ParameterRepository>& repository,
                       const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters,
                       const std::vector<int>& uids,
                       const std::function<void(int uid, std::shared_ptr<PlotDataModel> data)>& send,
                       const std::function<void(const ReadingChanges& changes)>& report);

// The sensor graph's data: the values the current vehicle profile graphs for
// the current ECU, described as series, and sampled back to back on the global
// thread pool while started. Samples and the streaming task's last busy(false)
// reach the page queued.
//
// One reader at a time, as in the live table: every streaming task has its own
// stop flag, a task started while the previous one still finishes its pass
// waits for it on the pool, and only the newest task sends the final
// busy(false). Refreshes are numbered: the series of an older one are dropped.
class SensorGraphViewModel : public QObject, public vantrel::IEventListener<VehicleManagerEvent> {
    Q_OBJECT
public:
    SensorGraphViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                         std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager);
    ~SensorGraphViewModel() override;

    bool isConnected() const;
    // Describes the graphed series anew; they come through refreshed().
    void refresh();
    // Starts streaming; samples come through updated().
    void start();
    // Returns at once; the running pass still makes its reads, but sends nothing.
    void stop();

    // The uids of the current profile's graph for the current ECU, in stored
    // order, repeats kept (GUI thread).
    std::vector<int> graphedUids() const;
    // The parameters of those uids whose value is numeric, each once, in uid
    // order (GUI thread).
    std::vector<std::shared_ptr<tvn::ParameterModel>> graphedParameters(const std::vector<int>& uids) const;
    // The graph has a value of the car to read (GUI thread).
    bool hasGraphedSensor() const;

    // Runs inside the vehicle manager's notify (GUI thread, its lock held):
    // a profile that became current or went is passed on as vehicleChanged.
    void onEvent(const VehicleManagerEvent& event) override;

signals:
    void busy(bool busy);
    // The current vehicle profile changed: what is chosen may have, too.
    // Connect it queued (the manager's lock is held while it is sent).
    void vehicleChanged();
    void refreshed(QList<std::shared_ptr<torvane::PlotItemViewModel>> items);
    void updated(int uid, std::shared_ptr<torvane::PlotDataModel> data);
    // Which graphed values stopped or came again (see ReadingWatch).
    void readings(torvane::ReadingChanges changes);

private:
    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
    std::shared_ptr<obd::IEcuManager> m_ecuManager;
    IVehicleManager* m_vehicleManager;
    // A streaming task ends with busy(false) only if it is still the newest.
    StreamTasks m_streams;
    // Numbers the refreshes.
    LoadToken m_refreshes;
};

} // namespace torvane
