// The live sensor table's polling end to end over an adapter link that sends
// every answer twice, the sync command's included (a bridge that repeats
// what it carries): the program's own controller, TCP bus, bus threads,
// bridge and libraries, and the real SensorViewModel polling Engine RPM
// alone as the page does, against a scripted adapter on 127.0.0.1 whose RPM
// answers carry a count of the requests answered (tcpadapter.h). The
// library's own link tests read through its facade one request at a time;
// the page reads back to back, pauses after a pass that read nothing, gives
// a fetch up while the dispatcher's worker may still wait for its answer,
// and leaves the dispatcher its keep-alive after a quiet spell. A value
// shown must be its own request's answer.
//
// With LINK_REPORT set, every row prints its counts, its readings per second
// before and during the copies, and the first wrong readings; with LINK_FULL
// set, the copies go on for 20 s instead of CI's 5 s.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
                std::lock_guard lock(m_lock);
                m_readings.push_back(reading);
            },
            Qt::DirectConnection);
    }

    std::vector<Reading> readings() const
    {
        std::lock_guard lock(m_lock);
        return m_readings;
    }
    std::size_t readingCount() const
    {
        std::lock_guard lock(m_lock);
        return m_readings.size();
    }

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

    mutable std::mutex m_lock;
    std::vector<Reading> m_readings;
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
