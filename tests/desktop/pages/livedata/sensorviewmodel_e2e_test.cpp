// The live sensor table's polling end to end over an adapter link that sends
// every answer twice, the sync command's included (a bridge that repeats
// what it carries): the program's own controller, TCP bus, bus threads,
// bridge and libraries, and the real SensorViewModel polling as the page
// does. The library's own link tests read through its facade one request at
// a time; the page reads back to back, pauses after a pass that read
// nothing, gives a fetch up while the dispatcher's worker may still wait for
// its answer, and leaves the dispatcher its keep-alive after a quiet spell.
// A value shown must be its own request's answer.
//
// Two adapters. A scripted one on 127.0.0.1 whose RPM answers carry a count
// of the requests answered (tcpadapter.h), so that every value tells its
// request apart. And the simulated car (elmsim's TcpServer, petrol_can),
// whose values repeat as a car's do: its RPM is a ramp of 21 values that
// starts again, its intake air temperature never changes. A rule that looks
// at a value (one equal to the last taken for a copy, say) goes unseen by
// the counting adapter and shows here; each value shown is matched to its
// request by the engine's logs instead.
//
// With LINK_REPORT set, every row prints its counts, its readings per second
// before, during and after the copies, and the first wrong readings; with
// LINK_FULL set, the copies go on for 20 s instead of CI's 5 s.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "loggedanswers.h"
#include "obd/framework/parameteridentifier.h"
#include "pagefixture.h"
#include "pages/livedata/sensorviewmodel.h"
#include "tcpadapter.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "ui/records/itemviewmodelfactory.h"

using namespace torvane;
using namespace torvane::test;
using realtime::Clock;
using realtime::TcpAdapter;

namespace {

constexpr uint8_t RPM = obd::ParameterIdentifier::PID_ENGINE_RPM;

bool Reporting()
{
    return std::getenv("LINK_REPORT") != nullptr;
}

uint32_t CopiesMs()
{
    return std::getenv("LINK_FULL") != nullptr ? 20000 : 5000;
}

// One value the table was given, taken as it was sent.
struct Reading {
    Clock::time_point at;
    int shows = -1; // the count its value stands for; -1: no value (a failed read)
    int own = -1;   // the count of the last 010C the adapter had taken by then
};

// The readings of a stretch of time, counted.
struct Tally {
    int readings = 0;
    int failed = 0;
    int wrong = 0;     // showed another request's value
    int wrongLate = 0; // of them, those more than a second after the first copy
    std::string notes; // the first wrong readings

    // Counts the n-th reading; the first copy was written at `onset`.
    void add(const Reading& reading, Clock::time_point onset, std::size_t n)
    {
        ++readings;
        if (reading.shows < 0) {
            ++failed;
            return;
        }
        if (reading.shows == reading.own)
            return;
        ++wrong;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(reading.at - onset).count();
        if (ms >= 1000)
            ++wrongLate;
        if (wrong <= 20) {
            notes += "reading " + std::to_string(n) + ", " + std::to_string(ms) + " ms after the first copy, showed " +
                     std::to_string(reading.shows) + ", its own " + std::to_string(reading.own) + "\n";
        }
    }
};

// The readings a model sends, kept on the pool thread as they are sent and
// read on the test's thread.
template <typename T>
class ReadingLog {
public:
    void add(const T& reading)
    {
        std::lock_guard lock(m_lock);
        m_readings.push_back(reading);
    }
    std::vector<T> all() const
    {
        std::lock_guard lock(m_lock);
        return m_readings;
    }
    std::size_t count() const
    {
        std::lock_guard lock(m_lock);
        return m_readings.size();
    }

private:
    mutable std::mutex m_lock;
    std::vector<T> m_readings;
};

class LiveTableOverARepeatingLink : public PageFixture, public testing::WithParamInterface<uint32_t> {
protected:
    ~LiveTableOverARepeatingLink() override
    {
        // The connection closes while the adapter still answers.
        disconnectAdapter();
    }

    // The adapter answers a request in 40 ms, an AT command in 1 ms, each
    // write sent at once; the connection options point at it.
    void startAdapter()
    {
        adapter = std::make_unique<TcpAdapter>(TcpAdapter::Options{40, 40, 1, false, 1});
        auto options = services().connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", adapter->port()));
    }

    // Keeps every RPM value the model sends, on the pool thread as it is
    // sent, with the count of the adapter's last 010C at that moment: one
    // request is in flight at a time and a request asked again gets a new
    // count, so a right value carries exactly that count.
    void watch(SensorViewModel& model)
    {
        QObject::connect(
            &model, &SensorViewModel::updated, &model,
            [this](const std::shared_ptr<ParameterItemViewModel>& item) {
                if (!item || item->id != RPM)
                    return;
                Reading reading;
                reading.at = Clock::now();
                reading.own = lastRpmCount();
                // The text shown is the number and its unit ("1280 rpm").
                bool numeric = false;
                const double value =
                    item->sensors.isEmpty() ? 0 : item->sensors.first()->value.section(' ', 0, 0).toDouble(&numeric);
                if (numeric)
                    reading.shows = TcpAdapter::countOf(RPM, value);
                m_readings.add(reading);
            },
            Qt::DirectConnection);
    }

    std::vector<Reading> readings() const { return m_readings.all(); }
    std::size_t readingCount() const { return m_readings.count(); }

    std::unique_ptr<TcpAdapter> adapter;

private:
    int lastRpmCount() const
    {
        const auto commands = adapter->commands();
        for (std::size_t n = commands.size(); n > 0; --n) {
            if (commands[n - 1] == "010C")
                return adapter->countOfCommand(n - 1);
        }
        return -1;
    }

    ReadingLog<Reading> m_readings;
};

// Readings per second between two instants.
double PerSecond(int readings, Clock::time_point from, Clock::time_point to)
{
    const double seconds = std::chrono::duration<double>(to - from).count();
    return seconds > 0 ? readings / seconds : 0;
}

} // namespace

// Engine RPM alone on the live table, polled as the page polls; after a
// second of clean reads every answer comes twice, the copy 30, 100 or 300 ms
// after it, for seconds on end. At most one value shown in the first second
// of the copies is another request's, none after, and the readings go on.
TEST_P(LiveTableOverARepeatingLink, EveryValueShownIsItsOwnRequests)
{
    const uint32_t copyAfterMs = GetParam();
    const uint32_t copiesMs = CopiesMs();
    startAdapter();
    ASSERT_EQ(connectAdapter(), nullptr);
    // The VIN read after the connection is over before the table polls.
    ASSERT_TRUE(waitForVehicleIdentified());
    chooseSensors({{0x7E8, {obd::ParameterIdentifier::Id(RPM)}}});

    SensorViewModel model(services().parameterRepository(), services().ecuManager(), services().vehicleManager());
    model.load();
    int busyEnds = 0;
    QObject::connect(&model, &SensorViewModel::busy, &model, [&](bool busy) { busyEnds += busy ? 0 : 1; });
    watch(model);
    model.start();

    // A second of clean polling with at least one reading in it.
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(processEventsUntil(
        [&] { return readingCount() > 0 && Clock::now() - started >= std::chrono::seconds(1); }, 10000));
    const Clock::time_point copiesFrom = Clock::now();
    const std::size_t commandsBefore = adapter->commands().size();
    adapter->copyEveryAnswer(copyAfterMs, copiesMs);
    // The copies, the last one written copyAfterMs after them, and a second
    // of reads after that.
    const Clock::time_point until = copiesFrom + std::chrono::milliseconds(copiesMs + copyAfterMs + 1000);
    processEventsUntil([&] { return Clock::now() >= until; }, static_cast<int>(copiesMs + copyAfterMs + 2000));
    model.stop();
    ASSERT_TRUE(processEventsUntil([&] { return busyEnds == 2; }));

    // The first copy follows the first answer written after the call by
    // copyAfterMs.
    const Clock::time_point onset = copiesFrom + std::chrono::milliseconds(copyAfterMs);
    Tally before;
    Tally during;
    const std::vector<Reading> all = readings();
    for (std::size_t n = 0; n < all.size(); ++n)
        (all[n].at < copiesFrom ? before : during).add(all[n], onset, n);
    if (Reporting()) {
        const auto commands = adapter->commands();
        const auto written = [&](const char* line) {
            return std::count(commands.begin() + static_cast<std::ptrdiff_t>(commandsBefore), commands.end(),
                              std::string(line));
        };
        std::printf("copies %u ms later for %u ms: before, %d readings (%.1f/s), %d failed, %d wrong; from the copies "
                    "on, %d readings (%.1f/s), %d failed, %d wrong (%d more than 1 s after the first copy), "
                    "%td sync commands, %td keep-alives\n",
                    copyAfterMs, copiesMs, before.readings, PerSecond(before.readings, started, copiesFrom),
                    before.failed, before.wrong, during.readings, PerSecond(during.readings, copiesFrom, until),
                    during.failed, during.wrong, during.wrongLate, written("ATI"), written("0100"));
        std::printf("%s", during.notes.c_str());
    }

    EXPECT_EQ(before.failed, 0);
    EXPECT_EQ(before.wrong, 0) << before.notes;
    EXPECT_LE(during.wrong, 1) << during.notes;
    EXPECT_EQ(during.wrongLate, 0) << during.notes;
    EXPECT_GT(during.readings - during.failed, 10) << during.readings << " readings, " << during.failed << " failed";
}

INSTANTIATE_TEST_SUITE_P(CopyLater, LiveTableOverARepeatingLink, testing::Values(30u, 100u, 300u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param) + "ms";
                         });

namespace {

// A row of the simulated car: the sensors on the table (of the ECM, 7E8) and
// how much later each answer's copy comes.
struct CarRow {
    const char* name;
    std::vector<uint8_t> pids;
    uint32_t copyAfterMs;
    // The values shown per second while the copies come, the sensors
    // together, at least: a floor 40 % or more below the rate measured on a
    // loaded core (a benchmark measures the rate itself).
    double minPerSecond;
};

// A row by its name in test listings.
void PrintTo(const CarRow& row, std::ostream* out)
{
    *out << row.name;
}

// One value the table was given for one sensor of the simulated car.
struct CarReading {
    Clock::time_point at;
    uint8_t pid = 0;
    std::optional<double> shows; // none: a failed read
    std::size_t taken = 0;       // requests for the PID the adapter had taken by then
};

class LiveTableOverASimulatedRepeatingLink : public PageFixture, public testing::WithParamInterface<CarRow> {
protected:
    ~LiveTableOverASimulatedRepeatingLink() override { disconnectAdapter(); }

    // Keeps every value the model sends, on the pool thread as it is sent,
    // with the number of requests for its PID the adapter had taken: the
    // page reads one PID at a time, so a right value is the answer to the
    // last of them.
    void watch(SensorViewModel& model)
    {
        QObject::connect(
            &model, &SensorViewModel::updated, &model,
            [this](const std::shared_ptr<ParameterItemViewModel>& item) {
                if (!item)
                    return;
                CarReading reading;
                reading.at = Clock::now();
                reading.pid = static_cast<uint8_t>(item->id);
                reading.taken = obd::test::RequestsTaken(simulator().engine().commandLog(), reading.pid);
                // The text shown is the number and its unit ("2812 rpm", "28 °C").
                bool numeric = false;
                const double value =
                    item->sensors.isEmpty() ? 0 : item->sensors.first()->value.section(' ', 0, 0).toDouble(&numeric);
                if (numeric)
                    reading.shows = value;
                m_readings.add(reading);
            },
            Qt::DirectConnection);
    }

    std::vector<CarReading> readings() const { return m_readings.all(); }
    std::size_t readingCount() const { return m_readings.count(); }

private:
    ReadingLog<CarReading> m_readings;
};

} // namespace

// The simulated car's sensors on the live table, polled as the page polls;
// after a second of clean reads every answer comes twice, the copy 30, 100
// or 300 ms after it, for seconds on end, then the copies stop. At most one
// value shown in the first second of the copies is not its own request's,
// none after; the reads go on at a useful rate while the copies come, and
// the clean rate is back 2 s after the last copy.
TEST_P(LiveTableOverASimulatedRepeatingLink, EveryValueShownIsItsOwnRequests)
{
    const CarRow& row = GetParam();
    const auto copiesMs = std::chrono::milliseconds(CopiesMs());
    const auto copyAfter = std::chrono::milliseconds(row.copyAfterMs);
    startSimulator("petrol_can");
    // Every request and answer of the run stays in the logs.
    simulator().engine().setCommandLogLimit(1000000);
    ASSERT_EQ(connectAdapter(), nullptr);
    // The VIN read after the connection is over before the table polls.
    ASSERT_TRUE(waitForVehicleIdentified());
    std::vector<obd::ParameterIdentifier::Id> ids;
    for (const uint8_t pid : row.pids)
        ids.push_back(static_cast<obd::ParameterIdentifier::Id>(pid));
    chooseSensors({{0x7E8, ids}});

    SensorViewModel model(services().parameterRepository(), services().ecuManager(), services().vehicleManager());
    model.load();
    int busyEnds = 0;
    QObject::connect(&model, &SensorViewModel::busy, &model, [&](bool busy) { busyEnds += busy ? 0 : 1; });
    watch(model);
    model.start();

    const auto runUntil = [](Clock::time_point until) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        processEventsUntil([&] { return Clock::now() >= until; }, static_cast<int>(std::max<long long>(ms, 0) + 2000));
    };
    // A second of clean polling with at least one reading in it.
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(processEventsUntil(
        [&] { return readingCount() > 0 && Clock::now() - started >= std::chrono::seconds(1); }, 10000));
    elmsim::LinkFaults copies;
    copies.copies = true;
    copies.copyDelayMs = static_cast<int>(row.copyAfterMs);
    const Clock::time_point copiesFrom = Clock::now();
    simulator().engine().setLinkFaults(copies);
    runUntil(copiesFrom + copiesMs);
    const Clock::time_point copiesTo = Clock::now();
    simulator().engine().setLinkFaults({});
    // The last copy, then 3 s of clean reads.
    const Clock::time_point lastCopy = copiesTo + copyAfter;
    runUntil(lastCopy + std::chrono::seconds(3));
    model.stop();
    ASSERT_TRUE(processEventsUntil([&] { return busyEnds == 2; }));

    std::map<uint8_t, std::vector<std::optional<double>>> answers;
    const std::vector<elmsim::AnsweredRequest> log = simulator().engine().answerLog();
    for (const uint8_t pid : row.pids)
        answers[pid] = obd::test::EcmValues(log, pid);
    // The first copy follows the first answer written after the faults were set.
    const Clock::time_point onset = copiesFrom + copyAfter;
    const Clock::time_point settled = onset + std::chrono::seconds(1);
    const Clock::time_point recoveryFrom = lastCopy + std::chrono::seconds(2);
    const Clock::time_point recoveryTo = lastCopy + std::chrono::seconds(3);
    int failedBefore = 0;
    int wrongBefore = 0;
    int failedAfter = 0;
    int wrong = 0;          // from the copies on
    int wrongLate = 0;      // of them, a second or more after the first copy
    int copiesShown = 0;    // of them, the value of an earlier answer to the PID
    int shownBefore = 0;    // values shown before the copies
    int shownDuring = 0;    // while they were switched on
    int shownRecovered = 0; // 2 to 3 s after the last copy
    Clock::time_point lastShown = copiesFrom;
    Clock::duration longestGap{};
    std::string notes;
    const std::vector<CarReading> all = readings();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const CarReading& reading = all[n];
        const bool before = reading.at < copiesFrom;
        if (!reading.shows) {
            ++(before ? failedBefore : failedAfter);
            continue;
        }
        if (before) {
            ++shownBefore;
        } else {
            longestGap = std::max(longestGap, reading.at - lastShown);
            lastShown = reading.at;
            shownDuring += reading.at < copiesTo ? 1 : 0;
            shownRecovered += reading.at >= recoveryFrom && reading.at < recoveryTo ? 1 : 0;
        }
        // The display rounds: within half a unit.
        const std::vector<std::optional<double>>& own = answers[reading.pid];
        if (obd::test::IsOwnAnswer(*reading.shows, own, reading.taken))
            continue;
        ++(before ? wrongBefore : wrong);
        if (before)
            continue;
        wrongLate += reading.at >= settled ? 1 : 0;
        for (std::size_t earlier = 1; earlier < reading.taken; ++earlier) {
            if (obd::test::IsOwnAnswer(*reading.shows, own, earlier)) {
                ++copiesShown;
                break;
            }
        }
        if (wrong <= 20) {
            const bool known = reading.taken > 0 && reading.taken <= own.size() && own[reading.taken - 1];
            char note[200];
            std::snprintf(note, sizeof note,
                          "reading %zu, PID %02X, %lld ms after the first copy, showed %g, its own %s\n", n,
                          reading.pid,
                          static_cast<long long>(
                              std::chrono::duration_cast<std::chrono::milliseconds>(reading.at - onset).count()),
                          *reading.shows, known ? std::to_string(*own[reading.taken - 1]).c_str() : "unknown");
            notes += note;
        }
    }
    longestGap = std::max(longestGap, recoveryTo - lastShown);
    const double cleanRate = PerSecond(shownBefore, started, copiesFrom);
    const double duringRate = PerSecond(shownDuring, copiesFrom, copiesTo);
    const double recoveredRate = PerSecond(shownRecovered, recoveryFrom, recoveryTo);
    const long long gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count();
    if (Reporting()) {
        std::printf("%s, copies %u ms later for %lld ms: before, %d values (%.1f/s), %d failed, %d wrong; from the "
                    "copies on, %d failed, %d wrong (%d a second or more after the first copy, %d copies shown), "
                    "%.1f values/s during the copies, %.1f/s 2-3 s after the last copy, longest gap %lld ms\n",
                    row.name, row.copyAfterMs, static_cast<long long>(copiesMs.count()), shownBefore, cleanRate,
                    failedBefore, wrongBefore, failedAfter, wrong, wrongLate, copiesShown, duringRate, recoveredRate,
                    gapMs);
        std::printf("%s", notes.c_str());
    }

    EXPECT_EQ(failedBefore, 0);
    EXPECT_EQ(wrongBefore, 0);
    EXPECT_LE(wrong, 1) << notes;
    EXPECT_EQ(wrongLate, 0) << notes;
    // The reads go on: no stretch of 2 s without a value, from the copies to the end.
    EXPECT_LT(gapMs, 2000);
    EXPECT_GE(duringRate, row.minPerSecond);
    EXPECT_GE(recoveredRate, 0.6 * cleanRate) << "clean " << cleanRate << "/s before the copies";
}

INSTANTIATE_TEST_SUITE_P(
    PetrolCan, LiveTableOverASimulatedRepeatingLink,
    testing::Values(CarRow{"Rpm30ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, 30, 15},
                    CarRow{"Rpm100ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, 100, 5},
                    CarRow{"Rpm300ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, 300, 2},
                    // A value that never changes: its copies carry it too, and a rule
                    // that took an equal value for a copy would leave the row empty.
                    CarRow{"IntakeTemperature100ms", {obd::ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE}, 100, 5},
                    CarRow{"FourSensors100ms",
                           {obd::ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE,
                            obd::ParameterIdentifier::PID_ENGINE_RPM, obd::ParameterIdentifier::PID_VEHICLE_SPEED,
                            obd::ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE},
                           100,
                           5.9}),
    [](const testing::TestParamInfo<CarRow>& info) { return std::string(info.param.name); });
