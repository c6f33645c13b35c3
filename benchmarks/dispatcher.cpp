// Round trip of one request through the dispatcher: a fetch queues the query,
// the worker runs it against the device proxy, the caller gets the outcome,
// and the worker paces successful requests 30 ms apart.
//
// Counters:
//   tx_per_s            transactions per second (wall clock)
//   pct_of_pacing_limit tx_per_s against the pacing limit of 1000/30 per second
//   cpu_ms_per_tx       CPU of the whole process per transaction; the pacing
//                       pause is a sleep, so it costs no CPU
//
// The proxy is the in-memory fake of the test support library, answering at
// once: the figure is the dispatcher's own overhead.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "dispatcher.h"
#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "fetcher.h"
#include "obdparameter.h"

namespace {

// Service 01 PID 0x0C (engine speed), the most common live-data request.
class EngineSpeedQuery : public obd::ObdParameter {
public:
    std::vector<uint8_t> getRequestData() const override { return {0x01, 0x0C}; }

protected:
    std::vector<uint8_t> getSignature() const override { return {0x41, 0x0C}; }
    bool fromBytes(const std::shared_ptr<obd::IEcu>& ecu, const std::vector<uint8_t>& answer) override
    {
        if (answer.size() < 4)
            return false;
        m_rpm[ecu->id()] = ((answer[2] << 8) | answer[3]) / 4.0;
        return true;
    }

private:
    std::map<obd::EcuId, double> m_rpm;
};

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_FetchRoundTrip(benchmark::State& state)
{
    auto proxy = std::make_shared<obd::test::FakeObdProxy>();
    proxy->addEcu(std::make_shared<obd::test::FakeEcu>(0x7E8));
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}});
    obd::Dispatcher::getInstance().setProxy(proxy);

    // The first fetch starts the worker.
    if (!obd::Fetcher<EngineSpeedQuery>(std::make_shared<EngineSpeedQuery>()).fetch()) {
        state.SkipWithError("first fetch failed");
        return;
    }

    int64_t failures = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        auto query = std::make_shared<EngineSpeedQuery>();
        if (!obd::Fetcher<EngineSpeedQuery>(query).fetch())
            ++failures;
    }
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    obd::Dispatcher::getInstance().cancel();
    obd::Dispatcher::getInstance().setProxy(nullptr);

    const double transactions = static_cast<double>(state.iterations());
    const double perSecond = transactions / wall;
    state.counters["tx_per_s"] = perSecond;
    state.counters["pct_of_pacing_limit"] = 100.0 * perSecond / (1000.0 / 30.0);
    state.counters["cpu_ms_per_tx"] = 1000.0 * cpu / transactions;
    state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(BM_FetchRoundTrip)->Iterations(150)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
