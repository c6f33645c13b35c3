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
// The simulated car's link has more faults than copies a while later: copies
// held in order behind the next answer or glued in front of it, from the
// connect on too; frames of the PID being read that nobody asked for, with
// the car's own value or another; and an ECU that answers the vehicle speed
// request with its engine speed frame.
//
// With LINK_REPORT set, every row prints its counts, its readings per second
// before, during and after the faults, and the first wrong readings; with
// LINK_FULL set, the faults go on for 20 s instead of CI's 5 s. With
// TORVANE_TEST_LOG set, the simulated car's rows print the library's log on
// the standard error.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "loggedanswers.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/libobd.h"
#include "pagefixture.h"
#include "pages/livedata/sensorviewmodel.h"
#include "scenario.h"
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

// A row of the simulated car: the sensors on the table (of the ECM, 7E8), the
// faults the link gets after a second of clean reads, and how much later the
// first of them reaches the program (a copy's delay, an unasked frame's
// period).
struct CarRow {
    const char* name;
    std::vector<uint8_t> pids;
    elmsim::LinkFaults faults;
    uint32_t onsetMs;
    // The values shown per second while the faults last, the sensors
    // together, at least: a floor 40 % or more below the rate measured on a
    // loaded core (a benchmark measures the rate itself).
    double minPerSecond;
    // The longest stretch without a value from the faults on, less than
    // this: a window that holds an unasked frame is asked again, or fails.
    int maxGapMs = 2000;
};

// A row by its name in test listings.
void PrintTo(const CarRow& row, std::ostream* out)
{
    *out << row.name;
}

// Every answer written again delayMs later. Held: the link keeps its order,
// and what the adapter writes while the copy is due comes right behind it.
elmsim::LinkFaults Copies(int delayMs, bool held = false)
{
    elmsim::LinkFaults faults;
    faults.copies = true;
    faults.copyDelayMs = delayMs;
    faults.copyHeld = held;
    return faults;
}

// Every answer's copy written in front of the next answer, in its write.
elmsim::LinkFaults GluedCopies()
{
    elmsim::LinkFaults faults;
    faults.copies = true;
    faults.copyGlued = true;
    return faults;
}

// A frame of the PID that nobody asked for, every everyMs: the car's own
// value of the moment, or these data bytes after the PID.
elmsim::LinkFaults Unasked(uint8_t pid, int everyMs, const std::string& value = {})
{
    elmsim::LinkFaults faults;
    elmsim::UnaskedFrames frames;
    frames.pid = pid;
    frames.everyMs = everyMs;
    frames.value = value;
    faults.addUnasked(frames);
    return faults;
}

// One value the table was given for one sensor of the simulated car.
struct CarReading {
    Clock::time_point at;
    uint8_t pid = 0;
    std::optional<double> shows; // none: a failed read
    std::size_t taken = 0;       // requests for the PID the adapter had taken by then
};

// The readings of one sensor in a stretch of time, counted.
struct CarTally {
    int shown = 0;  // values
    int failed = 0; // reads without one
    int wrong = 0;  // values not their own request's
    std::string notes;
};

// The live table of the simulated car (petrol_can), polled as the page
// polls, every value it shows matched to its request by the engine's logs.
class LiveTableOverASimulatedLink : public PageFixture {
protected:
    LiveTableOverASimulatedLink()
    {
        // The library keeps a log of its own: to a file of the row's, printed
        // on the standard error at its end, to follow a failing row.
        if (std::getenv("TORVANE_TEST_LOG") != nullptr && m_logDir.isValid())
            obd::LIBOBDOpen(m_logDir.filePath("libobd.log").toStdString());
    }
    ~LiveTableOverASimulatedLink() override
    {
        stopTable();
        disconnectAdapter();
        if (std::getenv("TORVANE_TEST_LOG") == nullptr || !m_logDir.isValid())
            return;
        obd::LIBOBDClose();
        std::ifstream log(m_logDir.filePath("libobd.log").toStdString());
        for (std::string line; std::getline(log, line);)
            std::fprintf(stderr, "libobd %s\n", line.c_str());
    }

    // The simulated car, every request and answer of the run kept in the logs.
    void startCar()
    {
        startSimulator("petrol_can");
        simulator().engine().setCommandLogLimit(1000000);
    }

    // Puts these sensors of the ECM on a new table and starts it polling, as
    // the page does once it is shown; when it started.
    Clock::time_point startTable(const std::vector<uint8_t>& pids)
    {
        std::vector<obd::ParameterIdentifier::Id> ids;
        for (const uint8_t pid : pids)
            ids.push_back(static_cast<obd::ParameterIdentifier::Id>(pid));
        chooseSensors({{0x7E8, ids}});
        m_model = std::make_unique<SensorViewModel>(services().parameterRepository(), services().ecuManager(),
                                                    services().vehicleManager());
        m_model->load();
        m_busyEnds = 0;
        QObject::connect(m_model.get(), &SensorViewModel::busy, m_model.get(),
                         [this](bool busy) { m_busyEnds += busy ? 0 : 1; });
        watch(*m_model);
        const Clock::time_point started = Clock::now();
        m_model->start();
        return started;
    }

    // Stops the table and waits for the end of its last pass; whether it ended.
    bool stopTable()
    {
        if (!m_model)
            return true;
        m_model->stop();
        const bool ended = processEventsUntil([&] { return m_busyEnds == 2; });
        m_model.reset();
        return ended;
    }

    // Runs the event loop until then.
    static void runUntil(Clock::time_point until)
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        processEventsUntil([&] { return Clock::now() >= until; }, static_cast<int>(std::max<long long>(ms, 0) + 2000));
    }

    // Runs the event loop until the table shows a value of the PID after
    // `since`; when it came, none within timeoutMs.
    std::optional<Clock::time_point> firstValue(uint8_t pid, Clock::time_point since, int timeoutMs) const
    {
        std::optional<Clock::time_point> first;
        processEventsUntil(
            [&] {
                for (const CarReading& reading : m_readings.all()) {
                    if (reading.pid == pid && reading.shows && reading.at >= since) {
                        first = reading.at;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return first;
    }

    std::vector<CarReading> readings() const { return m_readings.all(); }
    std::size_t readingCount() const { return m_readings.count(); }

    // Takes the car's answers from the engine's log, for the matching below:
    // after the table has stopped.
    void readAnswers()
    {
        const std::vector<elmsim::AnsweredRequest> log = simulator().engine().answerLog();
        m_answers.clear();
        for (const CarReading& reading : m_readings.all()) {
            if (m_answers.count(reading.pid) == 0)
                m_answers[reading.pid] = obd::test::EcmValues(log, reading.pid);
        }
    }

    // Whether a value shown is its own request's answer (the display rounds:
    // within half a unit).
    bool isOwn(const CarReading& reading) const
    {
        return obd::test::IsOwnAnswer(*reading.shows, answers(reading.pid), reading.taken);
    }

    // Whether a value shown is the answer to an earlier request for its PID.
    bool isEarlierAnswer(const CarReading& reading) const
    {
        for (std::size_t earlier = 1; earlier < reading.taken; ++earlier) {
            if (obd::test::IsOwnAnswer(*reading.shows, answers(reading.pid), earlier))
                return true;
        }
        return false;
    }

    // One line on a wrong value shown: the n-th reading, and how long after
    // the faults' onset it came.
    std::string note(std::size_t n, const CarReading& reading, Clock::time_point onset) const
    {
        const std::vector<std::optional<double>>& own = answers(reading.pid);
        const bool known = reading.taken > 0 && reading.taken <= own.size() && own[reading.taken - 1];
        char line[200];
        std::snprintf(
            line, sizeof line, "reading %zu, PID %02X, %lld ms after the onset, showed %g, its own %s\n", n,
            reading.pid,
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(reading.at - onset).count()),
            *reading.shows, known ? std::to_string(*own[reading.taken - 1]).c_str() : "unknown");
        return line;
    }

    // The PID's readings from `from` until `to`, counted (after readAnswers).
    CarTally tally(uint8_t pid, Clock::time_point from, Clock::time_point to, Clock::time_point onset) const
    {
        CarTally counted;
        const std::vector<CarReading> all = m_readings.all();
        for (std::size_t n = 0; n < all.size(); ++n) {
            const CarReading& reading = all[n];
            if (reading.pid != pid || reading.at < from || reading.at >= to)
                continue;
            if (!reading.shows) {
                ++counted.failed;
                continue;
            }
            ++counted.shown;
            if (isOwn(reading))
                continue;
            if (++counted.wrong <= 20)
                counted.notes += note(n, reading, onset);
        }
        return counted;
    }

private:
    const std::vector<std::optional<double>>& answers(uint8_t pid) const
    {
        static const std::vector<std::optional<double>> none;
        const auto found = m_answers.find(pid);
        return found == m_answers.end() ? none : found->second;
    }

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

    QTemporaryDir m_logDir;
    std::unique_ptr<SensorViewModel> m_model;
    int m_busyEnds = 0;
    ReadingLog<CarReading> m_readings;
    std::map<uint8_t, std::vector<std::optional<double>>> m_answers;
};

class LiveTableOverASimulatedRepeatingLink : public LiveTableOverASimulatedLink,
                                             public testing::WithParamInterface<CarRow> {};

} // namespace

// The simulated car's sensors on the live table, polled as the page polls;
// after a second of clean reads the link's faults come for seconds on end,
// then they stop. At most one value shown in the first second of the faults
// is not its own request's, none after; the reads go on at a useful rate
// while the faults last, and the clean rate is back 6 s after the last of
// them (copies stop being expected once proofs have met none for 5 s).
TEST_P(LiveTableOverASimulatedRepeatingLink, EveryValueShownIsItsOwnRequests)
{
    const CarRow& row = GetParam();
    const auto faultsMs = std::chrono::milliseconds(CopiesMs());
    const auto onsetAfter = std::chrono::milliseconds(row.onsetMs);
    startCar();
    ASSERT_EQ(connectAdapter(), nullptr);
    // The VIN read after the connection is over before the table polls.
    ASSERT_TRUE(waitForVehicleIdentified());
    const Clock::time_point started = startTable(row.pids);

    // A second of clean polling with at least one reading in it.
    ASSERT_TRUE(processEventsUntil(
        [&] { return readingCount() > 0 && Clock::now() - started >= std::chrono::seconds(1); }, 10000));
    const Clock::time_point faultsFrom = Clock::now();
    simulator().engine().setLinkFaults(row.faults);
    runUntil(faultsFrom + faultsMs);
    const Clock::time_point faultsTo = Clock::now();
    simulator().engine().setLinkFaults({});
    // The last copy or frame, then 7 s of clean reads.
    const Clock::time_point lastFault = faultsTo + onsetAfter;
    runUntil(lastFault + std::chrono::seconds(7));
    ASSERT_TRUE(stopTable());

    readAnswers();
    // The first copy follows the first answer written after the faults were
    // set; the first unasked frame comes a period after.
    const Clock::time_point onset = faultsFrom + onsetAfter;
    const Clock::time_point settled = onset + std::chrono::seconds(1);
    const Clock::time_point recoveryFrom = lastFault + std::chrono::seconds(6);
    const Clock::time_point recoveryTo = lastFault + std::chrono::seconds(7);
    int failedBefore = 0;
    int wrongBefore = 0;
    int failedAfter = 0;
    int wrong = 0;          // from the faults on
    int wrongLate = 0;      // of them, a second or more after the onset
    int copiesShown = 0;    // of them, the value of an earlier answer to the PID
    int shownBefore = 0;    // values shown before the faults
    int shownDuring = 0;    // while they were switched on
    int shownRecovered = 0; // 6 to 7 s after the last of them
    Clock::time_point lastShown = faultsFrom;
    Clock::duration longestGap{};
    std::string notes;
    const std::vector<CarReading> all = readings();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const CarReading& reading = all[n];
        const bool before = reading.at < faultsFrom;
        if (!reading.shows) {
            ++(before ? failedBefore : failedAfter);
            continue;
        }
        if (before) {
            ++shownBefore;
        } else {
            longestGap = std::max(longestGap, reading.at - lastShown);
            lastShown = reading.at;
            shownDuring += reading.at < faultsTo ? 1 : 0;
            shownRecovered += reading.at >= recoveryFrom && reading.at < recoveryTo ? 1 : 0;
        }
        if (isOwn(reading))
            continue;
        ++(before ? wrongBefore : wrong);
        if (before)
            continue;
        wrongLate += reading.at >= settled ? 1 : 0;
        copiesShown += isEarlierAnswer(reading) ? 1 : 0;
        if (wrong <= 20)
            notes += note(n, reading, onset);
    }
    longestGap = std::max(longestGap, recoveryTo - lastShown);
    const double cleanRate = PerSecond(shownBefore, started, faultsFrom);
    const double duringRate = PerSecond(shownDuring, faultsFrom, faultsTo);
    const double recoveredRate = PerSecond(shownRecovered, recoveryFrom, recoveryTo);
    const long long gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count();
    if (Reporting()) {
        std::printf("%s, %s for %lld ms: before, %d values (%.1f/s), %d failed, %d wrong; from the faults on, %d "
                    "failed, %d wrong (%d a second or more after the onset, %d earlier answers shown), %.1f values/s "
                    "during the faults, %.1f/s 6-7 s after the last, longest gap %lld ms\n",
                    row.name, row.faults.describe().c_str(), static_cast<long long>(faultsMs.count()), shownBefore,
                    cleanRate, failedBefore, wrongBefore, failedAfter, wrong, wrongLate, copiesShown, duringRate,
                    recoveredRate, gapMs);
        std::printf("%s", notes.c_str());
    }

    EXPECT_EQ(failedBefore, 0);
    EXPECT_EQ(wrongBefore, 0);
    EXPECT_LE(wrong, 1) << notes;
    EXPECT_EQ(wrongLate, 0) << notes;
    // The reads go on, from the faults to the end.
    EXPECT_LT(gapMs, row.maxGapMs);
    EXPECT_GE(duringRate, row.minPerSecond);
    EXPECT_GE(recoveredRate, 0.6 * cleanRate) << "clean " << cleanRate << "/s before the faults";
}

INSTANTIATE_TEST_SUITE_P(
    PetrolCan, LiveTableOverASimulatedRepeatingLink,
    testing::Values(
        CarRow{"Rpm30ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, Copies(30), 30, 15},
        CarRow{"Rpm100ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, Copies(100), 100, 5},
        CarRow{"Rpm300ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, Copies(300), 300, 2},
        // A value that never changes: its copies carry it too, and a rule
        // that took an equal value for a copy would leave the row empty.
        CarRow{"IntakeTemperature100ms", {obd::ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE}, Copies(100), 100, 5},
        CarRow{"FourSensors100ms",
               {obd::ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE, obd::ParameterIdentifier::PID_ENGINE_RPM,
                obd::ParameterIdentifier::PID_VEHICLE_SPEED, obd::ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE},
               Copies(100),
               100,
               5.9},
        // The copy of each answer comes 100 ms later and the next
        // answer waits behind it: every answer the program reads
        // has the last one's copy right in front.
        CarRow{"RpmHeld100ms", {obd::ParameterIdentifier::PID_ENGINE_RPM}, Copies(100, true), 100, 3},
        // Another unit's engine speed (1726 rpm, a value the car's
        // ramp never takes) on the bus every 50 ms, between the answers:
        // some 19 values a second and gaps of 0.2 s at most, on two
        // loaded cores under the address sanitizer too.
        CarRow{"RpmUnaskedOther50ms",
               {obd::ParameterIdentifier::PID_ENGINE_RPM},
               Unasked(obd::ParameterIdentifier::PID_ENGINE_RPM, 50, "1AF8"),
               50,
               5,
               1000}),
    [](const testing::TestParamInfo<CarRow>& info) { return std::string(info.param.name); });

namespace {

// A link with faults from the program's connect on, the AT commands' answers
// included, engine RPM alone on the table.
struct ConnectRow {
    const char* name;
    elmsim::LinkFaults faults;
    // The first value this long after the table starts, at most.
    int firstValueMs;
    // The values shown per second, at least, and at least this share of the
    // rate over a clean link.
    double minPerSecond;
    double minShareOfClean;
    // Values not their own request's, at most: the first unasked frame, in a
    // window before its answer and before any frame was seen, reads as that
    // answer (on a busy machine the table's first read may meet it).
    int wrongAtMost = 0;
};

void PrintTo(const ConnectRow& row, std::ostream* out)
{
    *out << row.name;
}

class LiveTableOverALinkFaultyFromTheConnect : public LiveTableOverASimulatedLink,
                                               public testing::WithParamInterface<ConnectRow> {};

} // namespace

// The program connects to the simulated car twice: over a clean link, then
// over one with faults from its first command on. Both times it sets the
// adapter up and reads the VIN, then the table polls engine RPM for seconds
// on end. With the faults the first value comes soon, the values come at a
// useful rate, a share of the clean link's, and each is its own request's.
TEST_P(LiveTableOverALinkFaultyFromTheConnect, ReadsOnWithOnlyItsOwnValues)
{
    const ConnectRow& row = GetParam();
    const auto readMs = std::chrono::milliseconds(CopiesMs());
    startCar();
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    const Clock::time_point cleanStarted = startTable({RPM});
    const std::optional<Clock::time_point> cleanFirst = firstValue(RPM, cleanStarted, 10000);
    ASSERT_TRUE(cleanFirst);
    runUntil(*cleanFirst + readMs);
    const Clock::time_point cleanEnded = Clock::now();
    ASSERT_TRUE(stopTable());
    disconnectAdapter();

    simulator().engine().setLinkFaults(row.faults);
    const Clock::time_point connecting = Clock::now();
    // Waits far longer than a clean connect takes, so that a slow one is measured.
    ASSERT_EQ(connectAdapter(60000), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    const Clock::time_point connected = Clock::now();
    const Clock::time_point started = startTable({RPM});
    // Waits far longer than the bound, so that a slow first value is measured.
    const std::optional<Clock::time_point> first = firstValue(RPM, started, 60000);
    ASSERT_TRUE(first) << "no value in 60 s";
    runUntil(*first + readMs);
    const Clock::time_point ended = Clock::now();
    ASSERT_TRUE(stopTable());

    readAnswers();
    const CarTally clean = tally(RPM, cleanStarted, cleanEnded, *cleanFirst);
    const CarTally faulty = tally(RPM, started, ended, *first);
    const double cleanRate = PerSecond(clean.shown, *cleanFirst, cleanEnded);
    const double rate = PerSecond(faulty.shown, *first, ended);
    const auto ms = [](Clock::duration duration) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    if (Reporting()) {
        std::printf("%s, %s: clean, first value after %lld ms, %d values (%.1f/s), %d failed, %d wrong; with the "
                    "faults, connected in %lld ms, first value after %lld ms, %d values (%.1f/s), %d failed, %d "
                    "wrong\n",
                    row.name, row.faults.describe().c_str(), ms(*cleanFirst - cleanStarted), clean.shown, cleanRate,
                    clean.failed, clean.wrong, ms(connected - connecting), ms(*first - started), faulty.shown, rate,
                    faulty.failed, faulty.wrong);
        std::printf("%s", faulty.notes.c_str());
    }

    EXPECT_EQ(clean.wrong, 0) << clean.notes;
    EXPECT_LE(faulty.wrong, row.wrongAtMost) << faulty.notes;
    EXPECT_LE(ms(*first - started), row.firstValueMs);
    EXPECT_GE(rate, row.minPerSecond);
    EXPECT_GE(rate, row.minShareOfClean * cleanRate) << "clean " << cleanRate << "/s";
}

INSTANTIATE_TEST_SUITE_P(PetrolCan, LiveTableOverALinkFaultyFromTheConnect,
                         testing::Values(
                             // Each answer's copy, the reset banner's and the
                             // set-up's too, in front of the next answer.
                             ConnectRow{"GluedCopies", GluedCopies(), 100, 5, 0},
                             // The engine speed on the bus every 50 ms, unasked
                             // and with the car's own value: each frame looks
                             // like the answer to the request the table makes.
                             // Every answer is proven, and a window that holds
                             // a frame beside the answer is asked again: 60 to
                             // 75 % of the clean rate, on two loaded cores
                             // under the address sanitizer too. (A frame whose
                             // value came round again, read as a copy as late
                             // as the ramp's period, made every proof wait that
                             // long: some 4 values a second.)
                             ConnectRow{"RpmUnasked50ms", Unasked(obd::ParameterIdentifier::PID_ENGINE_RPM, 50), 100, 5,
                                        0.3, 1}),
                         [](const testing::TestParamInfo<ConnectRow>& info) { return std::string(info.param.name); });

// Four sensors on the table, and after 3 s of clean reads the ECM answers the
// vehicle speed request with its engine speed frame for seconds on end. The
// speed shows no value (neither its own, which never comes, nor the engine
// speed), and the other three read on at most a quarter slower.
TEST_F(LiveTableOverASimulatedLink, ASpeedAnsweredWithTheEngineSpeedShowsNoValue)
{
    const std::vector<uint8_t> pids{
        obd::ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE, obd::ParameterIdentifier::PID_ENGINE_RPM,
        obd::ParameterIdentifier::PID_VEHICLE_SPEED, obd::ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE};
    const uint8_t speed = obd::ParameterIdentifier::PID_VEHICLE_SPEED;
    const auto faultsMs = std::chrono::milliseconds(CopiesMs());
    startCar();
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    startTable(pids);
    ASSERT_TRUE(processEventsUntil([&] { return readingCount() > 0; }, 10000));
    const Clock::time_point cleanFrom = Clock::now();
    runUntil(cleanFrom + std::chrono::seconds(3));
    elmsim::LinkFaults other;
    other.answersOther = {{"010D", "010C"}};
    const Clock::time_point faultsFrom = Clock::now();
    simulator().engine().setLinkFaults(other);
    runUntil(faultsFrom + faultsMs);
    const Clock::time_point faultsTo = Clock::now();
    ASSERT_TRUE(stopTable());

    readAnswers();
    for (const uint8_t pid : pids) {
        const CarTally clean = tally(pid, cleanFrom, faultsFrom, faultsFrom);
        const CarTally faulty = tally(pid, faultsFrom, faultsTo, faultsFrom);
        const double cleanRate = PerSecond(clean.shown, cleanFrom, faultsFrom);
        const double rate = PerSecond(faulty.shown, faultsFrom, faultsTo);
        if (Reporting()) {
            std::printf("PID %02X, 010D answered as 010C for %lld ms: clean, %d values (%.1f/s), %d failed, %d wrong; "
                        "with the faults, %d values (%.1f/s), %d failed, %d wrong\n",
                        pid, static_cast<long long>(faultsMs.count()), clean.shown, cleanRate, clean.failed,
                        clean.wrong, faulty.shown, rate, faulty.failed, faulty.wrong);
            std::printf("%s", faulty.notes.c_str());
        }
        EXPECT_EQ(clean.failed, 0) << "PID " << int(pid);
        EXPECT_EQ(clean.wrong, 0) << "PID " << int(pid) << "\n" << clean.notes;
        EXPECT_EQ(faulty.wrong, 0) << "PID " << int(pid) << "\n" << faulty.notes;
        if (pid == speed) {
            // The answer in flight when the faults came is the last value shown.
            EXPECT_LE(faulty.shown, 1);
            EXPECT_GT(faulty.failed, 0);
        } else {
            EXPECT_GE(rate, 0.75 * cleanRate) << "PID " << int(pid);
        }
    }
}
