// Live data through the program's own transport: the sensor service of the
// shared OBD library reads the vehicle speed (service 01 PID 0D) of the
// simulated adapter (petrol CAN car, no latency) over TCP on 127.0.0.1,
// through the connection, the bridge library's connection bridge and the TCP
// bus with its read and write threads; the library paces successful
// requests 30 ms apart.
//
// Counters:
//   tx_per_s             transactions per second (wall clock)
//   pct_of_pacing_limit  tx_per_s against the pacing limit of 1000/30 per second
//   median_rtt_ms        median transport round trip: from the bytes of a
//                        request taken by the write thread to the complete
//                        answer cut by the bridge from what the read thread got
//   p95_rtt_ms           the 95th percentile of the same
//   failures             reads that gave no value

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

void BM_LiveDataOverTcp(benchmark::State& state)
{
    elmsim::TcpServer server(elmsim::Scenario::load("petrol_can"));
    server.engine().setCommandLogLimit(0);
    server.start(0);
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto service = obd::ConnectionServiceBuilder::create(facade);
    auto sensors = obd::SensorServiceBuilder::create(facade, service);
    RoundTrips trips;
    facade->connectionManager()->addLogger(&trips);
    auto connection =
        std::make_unique<torvane::Connection>(std::make_shared<torvane::TcpBus>("127.0.0.1", server.port()),
                                              std::make_shared<Silent>(), facade->connectionManager());
    if (connection->open(obd::DLP_AUTOMATIC)) {
        state.SkipWithError("the simulated adapter did not connect over TCP");
        return;
    }
    // One read first, so the figures start with the loop.
    sensors->fetchValues(obd::ParameterIdentifier::PID_VEHICLE_SPEED);
    trips.record(true);

    int64_t failures = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto values = sensors->fetchValues(obd::ParameterIdentifier::PID_VEHICLE_SPEED);
        if (values.size() != 1 || !values[0]->value)
            ++failures;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    trips.record(false);
    connection->close();
    connection.reset();
    facade->connectionManager()->removeLogger(&trips);

    const double perSecond = static_cast<double>(state.iterations()) / seconds;
    state.counters["tx_per_s"] = perSecond;
    state.counters["pct_of_pacing_limit"] = perSecond / (1000.0 / 30.0) * 100.0;
    state.counters["median_rtt_ms"] = percentile(trips.trips(), 0.5);
    state.counters["p95_rtt_ms"] = percentile(trips.trips(), 0.95);
    state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(BM_LiveDataOverTcp)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
