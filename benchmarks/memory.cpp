// Memory over many live-data reads: the vehicle speed (service 01 PID 0D)
// of the in-process ELM327 simulator (petrol CAN car, no latency) read
// 100,000 times, after a warm-up of 1,000 reads, in two ways:
//   Proxy          the real device proxy, adapter driver and answer parser,
//                  each read with a new parameter from the factory and its
//                  values decoded, as the sensor service does;
//   SensorService  the whole way as the GUI reads: the facade's sensor
//                  service, the fetcher and the dispatcher's worker, with
//                  its statistics kept per sensor.
// The dispatcher's 30 ms pacing runs on a virtual clock (it holds no
// memory; 100,000 paced reads would take 50 minutes). The simulator keeps
// no command log here: its log is its own memory, not the library's.
//
// Counters:
//   heap_growth_b_per_read  bytes of heap in use (all malloc arenas) gained per read
//   heap_growth_kb          the same over all reads
//   rss_start_kb, rss_end_kb, rss_growth_kb   resident set size (/proc/self/statm)
//   rss_growth_after_first_block_kb            growth over the last nine of ten blocks
//   us_per_read             wall time per read
//   failures                reads that gave no value

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

#include "memorysettings.h"
#include "obd/framework/powertrainparameter.h"
#include "obd/framework/unitsystem.h"
#include "obd/link/databridge.h"
#include "obd/link/elmscantool.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/scheduling/obdproxy.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "processfigures.h"
#include "scenario.h"
#include "simulator.h"
#include "virtualclock.h"

namespace {

constexpr int WARM_UP = 1000;
constexpr int READS = 100000;
constexpr int BLOCKS = 10;

double heapInUse()
{
    return static_cast<double>(mallinfo2().uordblks);
}

// Runs the reads and fills the counters; `read` gives true for a value.
void measure(benchmark::State& state, const std::function<bool()>& read)
{
    int64_t failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < WARM_UP; ++i)
            failures += read() ? 0 : 1;
        const double rssStart = residentKb();
        const double heapStart = heapInUse();
        double rssAfterFirst = rssStart;
        const auto wallStart = std::chrono::steady_clock::now();
        for (int block = 0; block < BLOCKS; ++block) {
            for (int i = 0; i < READS / BLOCKS; ++i)
                failures += read() ? 0 : 1;
            if (block == 0)
                rssAfterFirst = residentKb();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double heapGrowth = heapInUse() - heapStart;
        const double rssEnd = residentKb();
        state.counters["heap_growth_b_per_read"] = heapGrowth / READS;
        state.counters["heap_growth_kb"] = heapGrowth / 1024.0;
        state.counters["rss_start_kb"] = rssStart;
        state.counters["rss_end_kb"] = rssEnd;
        state.counters["rss_growth_kb"] = rssEnd - rssStart;
        state.counters["rss_growth_after_first_block_kb"] = rssEnd - rssAfterFirst;
        state.counters["us_per_read"] = 1e6 * wall / READS;
    }
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_LiveDataMemory_Proxy(benchmark::State& state)
{
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    sim.setCommandLogLimit(0);
    auto bridge = std::make_shared<obd::DataBridge>();
    sim.attach(bridge);
    {
        auto driver = std::make_shared<obd::ElmScantool>(bridge);
        auto proxy = std::dynamic_pointer_cast<obd::ObdProxy>(obd::ObdProxyBuilder::createObdProxy());
        std::shared_ptr<obd::IEcu> ecu;
        if (driver->initialize() && driver->detectVehicle(obd::DLP_AUTOMATIC)) {
            proxy->setDevice(driver);
            if (proxy->detectEcus())
                ecu = proxy->ecu(0x7E8);
        }
        if (!ecu) {
            state.SkipWithError("the simulated adapter or its engine control unit was not found");
        } else {
            obd::ParameterFactory factory;
            measure(state, [&] {
                auto parameter = factory.createParameter(*ecu, obd::ParameterIdentifier::PID_VEHICLE_SPEED);
                if (!parameter || parameter->update(proxy) != obd::TR_SUCCESS)
                    return false;
                const auto values = parameter->values(*ecu, obd::UNIT_SYSTEM_METRIC);
                return values.size() == 1 && values[0] != nullptr;
            });
        }
        proxy->setDevice(nullptr);
        proxy->clearEcus();
    }
    sim.detach();
}

void BM_LiveDataMemory_SensorService(benchmark::State& state)
{
    // The connection's pauses and the worker's pacing take no time.
    obd::test::ScopedVirtualClock time;
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    auto sensors = obd::SensorServiceBuilder::create(facade, connection);
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    sim.setCommandLogLimit(0);
    auto bridge = std::make_shared<obd::DataBridge>();
    sim.attach(bridge);
    if (!facade || !sensors || !facade->connectionManager()->openConnection(bridge, obd::DLP_AUTOMATIC, false)) {
        state.SkipWithError("the simulated adapter did not connect");
    } else {
        measure(state, [&] {
            const auto values = sensors->fetchValues(obd::ParameterIdentifier::PID_VEHICLE_SPEED);
            return values.size() == 1 && values[0]->value != nullptr;
        });
    }
    if (facade)
        facade->connectionManager()->closeConnection();
    sim.detach();
}

BENCHMARK(BM_LiveDataMemory_Proxy)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveDataMemory_SensorService)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
