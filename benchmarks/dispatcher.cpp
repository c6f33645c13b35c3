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

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "obd/libobd.h"
#include "obd/link/databridge.h"
#include "obd/link/elmscantool.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/obdproxy.h"
#include "pacedcounters.h"
#include "pacedloopmeter.h"
#include "scenario.h"
#include "simulator.h"

namespace {

// Fetches the engine speed of the ECU in the benchmark loop through the
// dispatcher, whose proxy the caller has set, and reports the counters.
void runFetchLoop(benchmark::State& state, const obd::IEcu& ecu)
{
    obd::test::PacedLoopMeter meter;
    if (!meter.start()) {
        state.SkipWithError("the dispatcher refused the first item");
        return;
    }
    int64_t failures = 0;
    for (auto _ : state) {
        auto rpm = std::make_shared<obd::EngineRpm>(ecu, obd::OBD_MODE_CURRENT_DATA, 0);
        if (!obd::Fetcher<obd::EngineRpm>(rpm).fetch() || rpm->engineRpm(ecu) == 0)
            ++failures;
    }
    ReportPacedFigures(state, meter.finish(static_cast<double>(state.iterations())), failures);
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
    const double cpuStart = obd::test::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state)
        obd::SleepMs(30);
    const double cpu = obd::test::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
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
