/*
 * Tracks for each watched sensor whether its value is current, stale or not yet known, from the
 * outcome of one parameter read after another. The constructor fixes the list of sensors and
 * starts their clocks; record() then updates the sensors of the parameter read, ages all of them
 * and reports only what changed. The state kept between calls makes each change show up once, so
 * every read, failed ones included, has to be passed in.
 */
#include "pages/livedata/readingwatch.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

namespace torvane {

namespace {

// Registered during static initialization, so that queued signals can carry ReadingChanges.
const int kChangesMetaType = qRegisterMetaType<torvane::ReadingChanges>();

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ReadingWatch::ReadingWatch(const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters,
                           const std::vector<int>& uids, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&steadyMs))
{
    Q_UNUSED(kChangesMetaType);
    const int64_t now = m_clock();
    for (const auto& parameter : parameters) {
        if (!parameter)
            continue;
        for (const auto& sensor : parameter->sensors) {
            if (!sensor || (!uids.empty() && std::find(uids.begin(), uids.end(), sensor->uid) == uids.end()))
                continue;
            Watched watched;
            watched.uid = sensor->uid;
            watched.name = sensorName(*parameter, *sensor);
            watched.pid = parameter->pid;
            // Counting from the start of the run gives a sensor that never answers the same age
            // limit as the others.
            watched.answeredAt = now;
            m_sensors.push_back(std::move(watched));
        }
    }
}

QString ReadingWatch::sensorName(const tvn::ParameterModel& parameter, const tvn::SensorModel& sensor)
{
    const QString description = QString::fromStdString(sensor.description);
    if (parameter.sensors.size() < 2)
        return description;
    return QStringLiteral("%1 / %2").arg(QString::fromStdString(parameter.name), description);
}

ReadingChanges ReadingWatch::record(obd::ParameterIdentifier::Id pid,
                                    const std::vector<std::shared_ptr<tvn::SensorModel>>& values)
{
    ReadingChanges changes;
    const int64_t now = m_clock();
    bool anyValue = false;
    for (Watched& watched : m_sensors) {
        if (watched.pid == pid) {
            const auto found = std::find_if(values.begin(), values.end(),
                                            [&](const auto& value) { return value && value->uid == watched.uid; });
            // A sensor listed without a value counts as missed; one absent from a list that has
            // other entries counts as answered, though not as read.
            const bool read = found != values.end() && (*found)->value;
            // Values of the parameter without this one: the car may not have it.
            const bool answered = read || (!values.empty() && found == values.end());
            if (read) {
                anyValue = true;
                if (watched.state != State::Current)
                    changes.current.append(watched.uid);
                watched.state = State::Current;
            }
            if (answered) {
                watched.missed = 0;
                watched.answeredAt = now;
            } else {
                ++watched.missed;
            }
        }
        // Age counts only after a miss: one failed read 2100 ms after the last answer makes a
        // sensor stale, while 5000 ms of waiting without a failed read does not.
        if (watched.state != State::Stale &&
            (watched.missed >= MISSED_LIMIT || (watched.missed > 0 && now - watched.answeredAt >= AGE_LIMIT_MS))) {
            watched.state = State::Stale;
            changes.stale.append(watched.uid);
        }
    }

    // An unset optional differs from both true and false, so the first verdict is always reported.
    if (anyValue && m_vehicleAnswering != true) {
        m_vehicleAnswering = true;
        changes.vehicleAnswering = true;
    }
    const bool anyCurrent =
        std::any_of(m_sensors.begin(), m_sensors.end(), [](const Watched& w) { return w.state == State::Current; });
    const bool anyStale =
        std::any_of(m_sensors.begin(), m_sensors.end(), [](const Watched& w) { return w.state == State::Stale; });
    // Requiring a stale sensor keeps the start of a run, when all are still unknown, from counting
    // as a car that does not answer.
    if (!anyCurrent && anyStale && m_vehicleAnswering != false) {
        m_vehicleAnswering = false;
        changes.vehicleAnswering = false;
    }
    if (!changes.isEmpty()) {
        for (const Watched& watched : m_sensors) {
            if (watched.state == State::Stale)
                changes.notCurrent.append(watched.name);
        }
    }
    return changes;
}

} // namespace torvane
