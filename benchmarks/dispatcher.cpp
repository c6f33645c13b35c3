// Round trip of one request through the dispatcher: a fetch queues the query,
// the worker runs it against the device proxy, the caller gets the outcome,
// and the worker paces successful requests 30 ms apart.
//
//   BM_FetchRoundTrip/Simulator  engine speed (service 01 PID 0C) from the
//       in-process ELM327 simulator (petrol CAN car, no latency) through the
//       device proxy, the adapter driver and the byte pipe
//   BM_FetchRoundTrip/FakeProxy  the same fetch against the in-memory fake
//       proxy of the test support library: the dispatcher's own overhead
//   BM_PacingFloor  nothing but the worker's 30 ms sleep in a loop: what the
//       host's timer and scheduler allow at best
//
// Counters:
//   tx_per_s            transactions per second (wall clock)
//   pct_of_pacing_limit tx_per_s against the pacing limit of 1000/30 per second
//   cpu_ms_per_tx       CPU per transaction of the library's two threads, the
//                       caller and the dispatcher's worker (the driver and the
//                       byte pipe run on the worker), without the pacing wait
//   pacing_cpu_ms_per_tx CPU that the worker's pacing sleep itself costs (the
//                       kernel's cost of putting it to sleep and waking it)
//   process_cpu_ms_per_tx the whole process, pacing and the simulator's
//                       transport threads included

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "databridge.h"
#include "dispatcher.h"
#include "elmscantool.h"
#include "enginerpm.h"
#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "fetcher.h"
#include "libobd.h"
#include "obdproxy.h"
#include "scenario.h"
#include "simulator.h"

namespace {

// Runs on the worker and hands out the CPU clock of its thread.
class WorkerClockProbe : public obd::IDispatchable {
public:
    void update(const std::shared_ptr<obd::IObdProxy>&) override
    {
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        found.set_value(clock);
    }
    std::promise<clockid_t> found;
};

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The real clock, with the CPU that its sleeps cost counted apart.
class MeteredClock : public obd::ITimeSource {
public:
    uint32_t tickMs() override { return obd::SteadyTickMs(); }
    void sleepMs(uint32_t milliseconds) override
    {
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        const double after = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::lock_guard<std::mutex> lock(m_lock);
        m_sleepCpu += after - before;
    }
    double sleepCpu()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sleepCpu;
    }

private:
    std::mutex m_lock;
    double m_sleepCpu = 0;
};

// Fetches the engine speed of the ECU in the benchmark loop through the
// dispatcher, whose proxy the caller has set, and reports the counters.
void runFetchLoop(benchmark::State& state, const obd::IEcu& ecu)
{
    auto probe = std::make_shared<WorkerClockProbe>();
    auto worker = probe->found.get_future();
    if (!obd::Dispatcher::getInstance().update(probe)) {
        state.SkipWithError("the dispatcher refused the first item");
        return;
    }
    const clockid_t workerClock = worker.get();
    clockid_t callerClock{};
    pthread_getcpuclockid(pthread_self(), &callerClock);

    MeteredClock clock;
    obd::SetTimeSource(&clock);
    int64_t failures = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    const double threadsStart = cpuSeconds(callerClock) + cpuSeconds(workerClock);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        auto rpm = std::make_shared<obd::EngineRpm>(ecu, obd::OBD_MODE_CURRENT_DATA, 0);
        if (!obd::Fetcher<obd::EngineRpm>(rpm).fetch() || rpm->engineRpm(ecu) == 0)
            ++failures;
    }
    const double threads = cpuSeconds(callerClock) + cpuSeconds(workerClock) - threadsStart;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The worker may still be in the last pause; it ends before the clock goes.
    obd::Dispatcher::getInstance().cancel();
    obd::SetTimeSource(nullptr);
    const double pacing = clock.sleepCpu();

    const double transactions = static_cast<double>(state.iterations());
    const double perSecond = transactions / wall;
    state.counters["tx_per_s"] = perSecond;
    state.counters["pct_of_pacing_limit"] = 100.0 * perSecond / (1000.0 / 30.0);
    state.counters["cpu_ms_per_tx"] = 1000.0 * (threads - pacing) / transactions;
    state.counters["pacing_cpu_ms_per_tx"] = 1000.0 * pacing / transactions;
    state.counters["process_cpu_ms_per_tx"] = 1000.0 * process / transactions;
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_FetchRoundTrip_Simulator(benchmark::State& state)
{
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    auto bridge = std::make_shared<obd::DataBridge>();
    sim.attach(bridge);
    {
        auto driver = std::make_shared<obd::ElmScantool>(bridge);
        auto proxy = std::dynamic_pointer_cast<obd::ObdProxy>(obd::ObdProxyBuilder::createObdProxy());
        if (!driver->initialize() || !driver->detectVehicle(obd::DLP_AUTOMATIC)) {
            state.SkipWithError("the simulated adapter did not connect");
        } else {
            proxy->setDevice(driver);
            std::shared_ptr<obd::IEcu> ecu = proxy->detectEcus() ? proxy->ecu(0x7E8) : nullptr;
            if (!ecu) {
                state.SkipWithError("the engine control unit was not found");
            } else {
                obd::Dispatcher::getInstance().setProxy(proxy);
                runFetchLoop(state, *ecu);
                obd::Dispatcher::getInstance().cancel();
                obd::Dispatcher::getInstance().setProxy(nullptr);
            }
        }
        proxy->setDevice(nullptr);
        proxy->clearEcus();
    }
    sim.detach();
}

void BM_FetchRoundTrip_FakeProxy(benchmark::State& state)
{
    auto proxy = std::make_shared<obd::test::FakeObdProxy>();
    proxy->addEcu(std::make_shared<obd::test::FakeEcu>(0x7E8));
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}});
    obd::Dispatcher::getInstance().setProxy(proxy);
    runFetchLoop(state, obd::test::FakeEcu(0x7E8));
    obd::Dispatcher::getInstance().cancel();
    obd::Dispatcher::getInstance().setProxy(nullptr);
}

void BM_PacingFloor(benchmark::State& state)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state)
        obd::SleepMs(30);
    const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double perSecond = static_cast<double>(state.iterations()) / wall;
    state.counters["tx_per_s"] = perSecond;
    state.counters["pct_of_pacing_limit"] = 100.0 * perSecond / (1000.0 / 30.0);
    state.counters["pacing_cpu_ms_per_tx"] = 1000.0 * cpu / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FetchRoundTrip_Simulator)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchRoundTrip_FakeProxy)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacingFloor)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
