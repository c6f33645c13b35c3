#pragma once

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "obd/framework/parameteridentifier.h"

namespace tvn {
struct ParameterModel;
struct SensorModel;
} // namespace tvn

namespace torvane {

// What one read changed about the values a live page shows.
struct ReadingChanges {
    // Sensors read again after they were not current, or read for the first
    // time in this run (a page may still mark them from an earlier one).
    QList<int> current;
    // Sensors that have gone without a reading too long.
    QList<int> stale;
    // The names of every watched sensor that is not current now, in the
    // order the watch was given them (set whenever something changed).
    QStringList notCurrent;
    // The car answers again (true), or none of the watched sensors is
    // current any more (false); unset when that did not change.
    std::optional<bool> vehicleAnswering;

    bool isEmpty() const { return current.isEmpty() && stale.isEmpty() && !vehicleAnswering; }
};

// Whether the values of one polling run are current. An adapter that answers
// "NO DATA", garbage or too late still answers, so the link looks healthy
// while the values stop: this watch tells. A sensor whose parameter was read
// MISSED_LIMIT times in a row without a value for it, or that has had a failed
// read and no answer for AGE_LIMIT_MS, is not current until its next value;
// when no watched sensor is current the car counts as not answering until any
// value comes. A read that gives the parameter's other values but not this
// one's says nothing about it (the car may not have that sensor); nor does
// the time a sensor waits for its turn in a long pass. Used by one polling
// task at a time.
//
// A silent adapter fails the reads too, by time-outs: its values go stale
// before the connection calls the adapter silent, which then names the cause.
class ReadingWatch {
public:
    static constexpr int MISSED_LIMIT = 3;
    static constexpr int64_t AGE_LIMIT_MS = 2000;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    // The sensors of these parameters, only the uids listed when `uids` is
    // not empty; the run starts now. Without a clock, the steady clock.
    ReadingWatch(const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters, const std::vector<int>& uids,
                 Clock clock = {});

    // One read of the parameter `pid` gave these values (none: it failed);
    // also ages every other sensor to now.
    ReadingChanges record(obd::ParameterIdentifier::Id pid,
                          const std::vector<std::shared_ptr<tvn::SensorModel>>& values);

    // The name a note gives a sensor: its description, after the parameter's
    // name when the parameter has several values.
    static QString sensorName(const tvn::ParameterModel& parameter, const tvn::SensorModel& sensor);

private:
    enum class State { Unknown, Current, Stale };
    struct Watched {
        int uid = 0;
        QString name;
        obd::ParameterIdentifier::Id pid{};
        State state = State::Unknown;
        int missed = 0;
        int64_t answeredAt = 0;
    };

    std::vector<Watched> m_sensors;
    Clock m_clock;
    // What the last report said of the car; unset before the first.
    std::optional<bool> m_vehicleAnswering;
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::ReadingChanges)
