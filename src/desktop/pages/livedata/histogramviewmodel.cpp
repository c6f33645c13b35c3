#include "pages/livedata/histogramviewmodel.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <locale>
#include <sstream>

#include "obd/framework/parameteridentifier.h"
#include "tvn/isnumeric.h"
#include "tvn/parametermodel.h"
#include "tvn/parameterrepository.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"

namespace torvane {

namespace {

using SensorItems = QList<std::shared_ptr<HistogramSensorItemViewModel>>;

const int kParametersMetaType = qRegisterMetaType<QList<std::shared_ptr<torvane::HistogramParameterItemViewModel>>>();
const int kSensorsMetaType = qRegisterMetaType<QList<std::shared_ptr<torvane::HistogramSensorItemViewModel>>>();
const int kValuesMetaType = qRegisterMetaType<QList<qreal>>();

// The number the value text begins with; 0.0 when it begins with none.
double parseValue(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value) || !std::isfinite(value))
        return 0.0;
    return value;
}

} // namespace

HistogramViewModel::HistogramViewModel(std::shared_ptr<tvn::ParameterRepository> repository)
    : m_repository(std::move(repository))
{
    Q_UNUSED(kParametersMetaType);
    Q_UNUSED(kSensorsMetaType);
    Q_UNUSED(kValuesMetaType);
}

HistogramViewModel::~HistogramViewModel()
{
    // Clears every run's flag before it waits.
    m_streams.finish();
}

bool HistogramViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void HistogramViewModel::loadParameters()
{
    // The box is filled anew: sensor lists still on their way are not wanted.
    ++m_loadTag;
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    QList<std::shared_ptr<HistogramParameterItemViewModel>> items;
    for (const auto pid : m_repository->getPids()) {
        const auto parameter = m_repository->getParameter(pid);
        if (parameter && tvn::IsNumeric(parameter))
            items.append(buildHistogramParameterItemViewModel(parameter));
    }
    emit refreshed(items);
    emit busy(false);
}

SensorItems HistogramViewModel::fetchSensors(const std::shared_ptr<tvn::ParameterRepository>& repository, int pid)
{
    SensorItems items;
    const auto id = static_cast<obd::ParameterIdentifier::Id>(pid);
    const auto parameter = repository ? repository->getParameter(id) : nullptr;
    if (!parameter)
        return items;
    for (const auto& sensor : repository->getValues(id, true)) {
        if (sensor && tvn::IsNumeric(sensor))
            items.append(buildHistogramSensorItemViewModel(parameter, sensor));
    }
    return items;
}

void HistogramViewModel::loadSensors(int pid)
{
    const int tag = ++m_loadTag;
    auto* watcher = new QFutureWatcher<SensorItems>(this);
    connect(watcher, &QFutureWatcher<SensorItems>::finished, this, [this, watcher, tag] {
        watcher->deleteLater();
        // Another parameter was chosen since: this list would remove or
        // replace the wrong entry.
        if (tag != m_loadTag)
            return;
        emit loaded(watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), &HistogramViewModel::fetchSensors, m_repository, pid));
}

void HistogramViewModel::start(int uid)
{
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    auto parameter = m_repository->getParameter(obd::Uid2Pid(uid));
    if (!parameter) {
        // Nothing to sample: no older run may end the busy state after this.
        m_streams.stop();
        emit busy(false);
        return;
    }
    m_streams.start([this, repository = m_repository, parameter = std::move(parameter), uid](StreamTask& task) {
        sample(task, repository, parameter, uid);
    });
}

void HistogramViewModel::stop()
{
    m_streams.stop();
    emit busy(false);
}

void HistogramViewModel::sample(StreamTask& task, const std::shared_ptr<tvn::ParameterRepository>& repository,
                                const std::shared_ptr<tvn::ParameterModel>& parameter, int uid)
{
    QList<qreal> values;
    qsizetype sent = 0;
    ReadingWatch watch({parameter}, {uid});
    while (task.running()) {
        bool readSomething = false;
        const auto read = repository->getValues(parameter->pid, true);
        const ReadingChanges changes = watch.record(parameter->pid, read);
        if (!changes.isEmpty() && task.running())
            emit readings(changes);
        for (const auto& sensor : read) {
            readSomething = true;
            if (!task.running())
                break;
            if (!sensor || sensor->uid != uid)
                continue;
            // A matching sensor without a value adds nothing.
            if (sensor->value) {
                values.append(parseValue(sensor->value->raw));
                // Only when the page has taken the previous list.
                if (!m_pending->exchange(true)) {
                    sent = values.size();
                    deliver(task.generation, values, false);
                }
            }
            break;
        }
        // A read that gave nothing (the link is going): no busy loop.
        if (!readSomething)
            task.pause();
    }
    // The values the page has not seen yet, then the end of the run.
    deliver(task.generation, values.size() > sent ? values : QList<qreal>(), true);
}

void HistogramViewModel::deliver(int generation, QList<qreal> values, bool last)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, values = std::move(values), last] {
            if (!last)
                m_pending->store(false);
            // Decided here, after every start made so far.
            if (!m_streams.isNewest(generation))
                return;
            if (!values.isEmpty())
                emit updated(values);
            if (last)
                emit busy(false);
        },
        Qt::QueuedConnection);
}

} // namespace torvane
