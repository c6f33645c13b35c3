#pragma once

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>

#include "pages/livedata/histogramparameteritemviewmodel.h"
#include "pages/livedata/histogramsensoritemviewmodel.h"
#include "pages/livedata/readingwatch.h"
#include "ui/util/streamtasks.h"

namespace tvn {
class ParameterRepository;
struct ParameterModel;
} // namespace tvn

namespace torvane {

// The data of the histogram page: the numeric parameters of the current ECU,
// the sampleable sensors of a parameter, and the sampling of one sensor on the
// global thread pool while started.
//
// Every value sampled is kept, but a list goes to the page only when the page
// has taken the previous one (and the last one before the run ends), so the
// lists on their way never outnumber one however slow the page draws. Every
// run has its own stop flag; a run started while the previous one finishes its
// read waits for it, and only the newest run's lists and end reach the page.
class HistogramViewModel : public QObject {
    Q_OBJECT
public:
    explicit HistogramViewModel(std::shared_ptr<tvn::ParameterRepository> repository);
    ~HistogramViewModel() override;

    bool isConnected() const;
    // From the repository's cache: no adapter traffic.
    void loadParameters();
    // Reads the sampleable sensors of the PID on the pool; an answer for a
    // PID asked before the newest one is dropped.
    void loadSensors(int pid);
    void start(int uid);
    // Returns at once; the running read ends, and its value is not kept.
    void stop();

    // The sampleable sensors of the PID as the car reports them now. Blocks
    // on the adapter: pool threads only.
    static QList<std::shared_ptr<HistogramSensorItemViewModel>>
    fetchSensors(const std::shared_ptr<tvn::ParameterRepository>& repository, int pid);

signals:
    void busy(bool busy);
    void refreshed(QList<std::shared_ptr<torvane::HistogramParameterItemViewModel>> parameters);
    void loaded(QList<std::shared_ptr<torvane::HistogramSensorItemViewModel>> sensors);
    void updated(QList<qreal> values);
    // Whether the sampled sensor's values stopped or came again (see ReadingWatch).
    void readings(torvane::ReadingChanges changes);

private:
    void sample(StreamTask& task, const std::shared_ptr<tvn::ParameterRepository>& repository,
                const std::shared_ptr<tvn::ParameterModel>& parameter, int uid);
    // Hands a run's list to the page on the GUI thread, if the run is still
    // the newest.
    void deliver(int generation, QList<qreal> values, bool last);

    std::shared_ptr<tvn::ParameterRepository> m_repository;
    StreamTasks m_streams;
    // A list is on its way to the page (one at most).
    std::shared_ptr<std::atomic<bool>> m_pending = std::make_shared<std::atomic<bool>>(false);
    // Numbers the sensor loads; only the newest is answered.
    int m_loadTag = 0;
};

} // namespace torvane
