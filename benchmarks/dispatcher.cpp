// Round trip of one request through the dispatcher: a fetch queues the query,
// the worker runs it against the device proxy, the caller gets the outcome,
// and the worker paces successful requests 30 ms apart.
//
//   BM_FetchRoundTrip/Simulator  engine speed (service 01 PID 0C) from the
//       in-process ELM327 simulator (petrol CAN car, no latency) through the
//       byte pipe and the adapter driver
//   BM_FetchRoundTrip/FakeProxy  the same fetch against the in-memory fake
//       proxy of the test support library: the dispatcher's own overhead
//
// Counters:
//   tx_per_s            transactions per second (wall clock)
//   pct_of_pacing_limit tx_per_s against the pacing limit of 1000/30 per second
//   cpu_ms_per_tx       CPU per transaction of the library's two threads, the
//                       caller and the dispatcher's worker (the driver and the
//                       byte pipe run on the worker); the pacing pause is a
//                       sleep and costs nothing
//   process_cpu_ms_per_tx the same for the whole process, the simulator's
//                       transport threads included

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "databridge.h"
#include "dispatcher.h"
#include "elmscantool.h"
#include "enginerpm.h"
#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "fetcher.h"
#include "scenario.h"
#include "simulator.h"

namespace {

using Responses = std::map<unsigned, std::vector<uint8_t>>;

// Serialised access to the adapter driver, as the device proxy gives it, with
// the car's two control units as the known ECUs.
class DriverProxy : public obd::IObdProxy {
public:
    explicit DriverProxy(std::shared_ptr<obd::IDevice> device) : m_device(std::move(device))
    {
        for (obd::EcuId id : {0x7E8u, 0x7E9u})
            m_ecus.push_back(std::make_shared<obd::test::FakeEcu>(id));
    }

    void setDevice(std::shared_ptr<obd::IDevice> device) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_device = std::move(device);
    }
    bool detectEcus() override { return true; }
    bool isEnabled() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_device && m_device->isEnabled();
    }
    std::vector<std::shared_ptr<obd::IEcu>> ecus() override { return m_ecus; }
    std::shared_ptr<obd::IEcu> firstEcu() override { return m_ecus.front(); }
    std::shared_ptr<obd::IEcu> ecu(obd::EcuId id) override
    {
        for (const auto& ecu : m_ecus)
            if (ecu->id() == id)
                return ecu;
        return nullptr;
    }
    obd::TransactionResult execute(const std::string& command, std::string& reply, unsigned timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_device ? m_device->execute(command, reply, timeoutMs) : obd::TR_FAILURE;
    }
    obd::TransactionResult execute(const std::vector<uint8_t>& request, Responses& responses,
                                   unsigned timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_device ? m_device->execute(request, responses, timeoutMs) : obd::TR_FAILURE;
    }
    float batteryVoltage() override { return 0.0f; }

private:
    std::mutex m_lock;
    std::shared_ptr<obd::IDevice> m_device;
    std::vector<std::shared_ptr<obd::IEcu>> m_ecus;
};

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

// Fetches engine speed in the benchmark loop through the dispatcher, whose
// proxy the caller has set, and reports the counters.
void runFetchLoop(benchmark::State& state)
{
    const obd::test::FakeEcu ecu(0x7E8);
    auto probe = std::make_shared<WorkerClockProbe>();
    auto worker = probe->found.get_future();
    if (!obd::Dispatcher::getInstance().update(probe)) {
        state.SkipWithError("the dispatcher refused the first item");
        return;
    }
    const clockid_t workerClock = worker.get();
    clockid_t callerClock{};
    pthread_getcpuclockid(pthread_self(), &callerClock);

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

    const double transactions = static_cast<double>(state.iterations());
    const double perSecond = transactions / wall;
    state.counters["tx_per_s"] = perSecond;
    state.counters["pct_of_pacing_limit"] = 100.0 * perSecond / (1000.0 / 30.0);
    state.counters["cpu_ms_per_tx"] = 1000.0 * threads / transactions;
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
        if (!driver->initialize() || !driver->detectVehicle(obd::DLP_AUTOMATIC)) {
            state.SkipWithError("the simulated adapter did not connect");
        } else {
            obd::Dispatcher::getInstance().setProxy(std::make_shared<DriverProxy>(driver));
            runFetchLoop(state);
            obd::Dispatcher::getInstance().cancel();
            obd::Dispatcher::getInstance().setProxy(nullptr);
        }
    }
    sim.detach();
}

void BM_FetchRoundTrip_FakeProxy(benchmark::State& state)
{
    auto proxy = std::make_shared<obd::test::FakeObdProxy>();
    proxy->addEcu(std::make_shared<obd::test::FakeEcu>(0x7E8));
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}});
    obd::Dispatcher::getInstance().setProxy(proxy);
    runFetchLoop(state);
    obd::Dispatcher::getInstance().cancel();
    obd::Dispatcher::getInstance().setProxy(nullptr);
}

BENCHMARK(BM_FetchRoundTrip_Simulator)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchRoundTrip_FakeProxy)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
