// Live data through the program's own transport: the sensor service of the
// shared OBD library reads service 01 PIDs of the simulated adapter (petrol
// CAN car) over TCP on 127.0.0.1, through the connection, the bridge
// library's connection bridge and the TCP bus with its read and write
// threads; the library paces successful requests 30 ms apart.
//
// BM_LiveDataOverTcp reads the vehicle speed (PID 0D), the adapter without
// latency. Counters:
//   tx_per_s             transactions per second (wall clock)
//   pct_of_pacing_limit  tx_per_s against the pacing limit of 1000/30 per second
//   median_rtt_ms        median transport round trip: from the bytes of a
//                        request taken by the write thread to the complete
//                        answer cut by the bridge from what the read thread got
//   p95_rtt_ms           the 95th percentile of the same
//   failures             reads that gave no value
//
// BM_ConstantReadingCost measures what a reading whose value never changes
// costs. The link proves an answer that is byte for byte the previous answer
// to the same request with a command of its own, so a constant reading may
// read less often than a changing one. On one connection the engine speed
// (PID 0C, a ramp: every answer differs) is read alone for a stretch, then
// the intake air temperature (PID 0F, constant) alone for as long, each as
// fast as the library lets it. The adapter answers every command, AT
// commands and the reset too, answer_ms after it. Arguments: answer_ms,
// stretch_s (the length of each stretch) and budget_pct. Counters:
//   changing_per_s            readings of PID 0C per second (wall clock)
//   constant_per_s            readings of PID 0F per second
//   pct_constant_of_changing  constant_per_s against changing_per_s; the budget
//                             is 90 with a 1 ms adapter and 50 with a 100 ms
//                             one (a line "below budget" on stderr otherwise)
//   changing_extra_per_s      commands written per second beyond one per
//                             reading while PID 0C was read (periodic proofs,
//                             any retries)
//   constant_extra_per_s      the same while PID 0F was read (with the proofs
//                             of repeated answers)
//   failures                  reads that gave no value, both stretches

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "memorysettings.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "scenario.h"
#include "servers.h"
#include "transport/connection.h"
#include "transport/posix/tcpbus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each request from its bytes leaving to its answer arriving.
class RoundTrips : public obd::IConnectionLogger {
public:
    void onDataSent(const std::vector<uint8_t>&) override
    {
        std::lock_guard lock(m_lock);
        m_sent = Clock::now();
        m_pending = true;
    }
    void onDataReceived(const std::vector<uint8_t>&) override
    {
        std::lock_guard lock(m_lock);
        if (!m_pending)
            return;
        m_pending = false;
        if (m_recording)
            m_trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - m_sent).count());
    }
    void record(bool on)
    {
        std::lock_guard lock(m_lock);
        m_recording = on;
    }
    std::vector<double> trips()
    {
        std::lock_guard lock(m_lock);
        return m_trips;
    }

private:
    std::mutex m_lock;
    Clock::time_point m_sent;
    bool m_pending = false;
    bool m_recording = false;
    std::vector<double> m_trips;
};

class Silent : public torvane::IConnectivityObserver {
public:
    void onConnected() override {}
    void onConnectionPhaseChanged(obd::ConnectionPhase) override {}
    void onDisconnected(bool) override {}
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The simulator serving over TCP and the library connected to it through
// the program's connection.
struct TcpLink {
    explicit TcpLink(const elmsim::Scenario& scenario)
        : server(scenario)
    {
        server.engine().setCommandLogLimit(0);
        server.start(0);
    }

    // False when the adapter did not connect.
    bool open(obd::IConnectionLogger& logger)
    {
        facade->connectionManager()->addLogger(&logger);
        m_logger = &logger;
        connection =
            std::make_unique<torvane::Connection>(std::make_shared<torvane::TcpBus>("127.0.0.1", server.port()),
                                                  std::make_shared<Silent>(), facade->connectionManager());
        return !connection->open(obd::DLP_AUTOMATIC);
    }

    ~TcpLink()
    {
        if (connection)
            connection->close();
        connection.reset();
        if (m_logger)
            facade->connectionManager()->removeLogger(m_logger);
    }

    elmsim::TcpServer server;
    std::shared_ptr<obd::IObdTorvane> facade =
        obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    std::shared_ptr<obd::IConnectionService> service = obd::ConnectionServiceBuilder::create(facade);
    std::shared_ptr<obd::ISensorService> sensors = obd::SensorServiceBuilder::create(facade, service);
    std::unique_ptr<torvane::Connection> connection;

private:
    obd::IConnectionLogger* m_logger = nullptr;
};

bool readValue(obd::ISensorService& sensors, obd::ParameterIdentifier::Id pid)
{
    const auto values = sensors.fetchValues(pid);
    return values.size() == 1 && values[0]->value;
}

void BM_LiveDataOverTcp(benchmark::State& state)
{
    RoundTrips trips; // outlives the link, which logs to it until closed
    TcpLink link(elmsim::Scenario::load("petrol_can"));
    if (!link.open(trips)) {
        state.SkipWithError("the simulated adapter did not connect over TCP");
        return;
    }
    // One read first, so the figures start with the loop.
    readValue(*link.sensors, obd::ParameterIdentifier::PID_VEHICLE_SPEED);
    trips.record(true);

    int64_t failures = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!readValue(*link.sensors, obd::ParameterIdentifier::PID_VEHICLE_SPEED))
            ++failures;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    trips.record(false);

    const double perSecond = static_cast<double>(state.iterations()) / seconds;
    state.counters["tx_per_s"] = perSecond;
    state.counters["pct_of_pacing_limit"] = perSecond / (1000.0 / 30.0) * 100.0;
    state.counters["median_rtt_ms"] = percentile(trips.trips(), 0.5);
    state.counters["p95_rtt_ms"] = percentile(trips.trips(), 0.95);
    state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(BM_LiveDataOverTcp)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

// Counts the blocks the library writes.
class Writes : public obd::IConnectionLogger {
public:
    void onDataSent(const std::vector<uint8_t>&) override { ++m_count; }
    void onDataReceived(const std::vector<uint8_t>&) override {}
    int64_t count() const { return m_count; }

private:
    std::atomic<int64_t> m_count{0};
};

struct Stretch {
    double seconds = 0;
    double perSecond = 0;
    int64_t reads = 0;
    int64_t writes = 0;
    int64_t failures = 0;
};

// Reads `pid` alone, as fast as the library lets it, for `length`.
Stretch readFor(obd::ISensorService& sensors, const Writes& writes, obd::ParameterIdentifier::Id pid,
                std::chrono::seconds length)
{
    // One read first, so the figures start with the loop.
    readValue(sensors, pid);
    Stretch stretch;
    const int64_t writesBefore = writes.count();
    const auto start = Clock::now();
    const auto end = start + length;
    Clock::time_point now = start;
    while (now < end) {
        if (!readValue(sensors, pid))
            ++stretch.failures;
        ++stretch.reads;
        now = Clock::now();
    }
    stretch.writes = writes.count() - writesBefore;
    stretch.seconds = std::chrono::duration<double>(now - start).count();
    stretch.perSecond = static_cast<double>(stretch.reads) / stretch.seconds;
    return stretch;
}

void BM_ConstantReadingCost(benchmark::State& state)
{
    const int answerMs = static_cast<int>(state.range(0));
    const std::chrono::seconds length(state.range(1));
    const double budgetPct = static_cast<double>(state.range(2));

    for (auto _ : state) {
        elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
        scenario.timing.resetMs = answerMs;
        scenario.timing.atMs = answerMs;
        scenario.timing.obdMs = answerMs;
        Writes writes; // outlives the link, which logs to it until closed
        TcpLink link(scenario);
        if (!link.open(writes)) {
            state.SkipWithError("the simulated adapter did not connect over TCP");
            return;
        }
        const Stretch changing = readFor(*link.sensors, writes, obd::ParameterIdentifier::PID_ENGINE_RPM, length);
        const Stretch constant =
            readFor(*link.sensors, writes, obd::ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE, length);

        const double pct = changing.perSecond > 0 ? constant.perSecond / changing.perSecond * 100.0 : 0;
        state.counters["changing_per_s"] = changing.perSecond;
        state.counters["constant_per_s"] = constant.perSecond;
        state.counters["pct_constant_of_changing"] = pct;
        state.counters["changing_extra_per_s"] =
            static_cast<double>(changing.writes - changing.reads) / changing.seconds;
        state.counters["constant_extra_per_s"] =
            static_cast<double>(constant.writes - constant.reads) / constant.seconds;
        state.counters["failures"] = static_cast<double>(changing.failures + constant.failures);
        if (pct < budgetPct)
            std::fprintf(stderr,
                         "below budget: with a %d ms adapter the constant reading read %.1f %% as often "
                         "as the changing one (budget %.0f %%)\n",
                         answerMs, pct, budgetPct);
    }
}

BENCHMARK(BM_ConstantReadingCost)
    ->ArgNames({"answer_ms", "stretch_s", "budget_pct"})
    ->Args({1, 4, 90})
    ->Args({100, 8, 50})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
