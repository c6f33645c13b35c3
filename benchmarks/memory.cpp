// Memory over many live-data reads: the vehicle speed (service 01 PID 0D)
// of the in-process ELM327 simulator (petrol CAN car, no latency) read
// 100,000 times through the real device proxy, adapter driver and answer
// parser, each read with a new parameter from the factory and its values
// decoded, as the sensor service does. The dispatcher's 30 ms pacing is left
// out (it holds no memory; 100,000 paced reads would take 50 minutes).
//
// Counters (resident set size from /proc/self/statm):
//   rss_start_kb      after the connection and a warm-up of 1,000 reads
//   rss_end_kb        after the 100,000 reads
//   rss_growth_kb     rss_end_kb - rss_start_kb
//   rss_growth_after_first_block_kb  growth over the last nine of ten blocks
//   us_per_read       wall time per read without pacing
//   failures          reads that gave no value

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "databridge.h"
#include "elmscantool.h"
#include "obdproxy.h"
#include "parameterfactory.h"
#include "powertrainparameter.h"
#include "scenario.h"
#include "simulator.h"
#include "unitsystem.h"

namespace {

double residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

bool readSpeed(obd::ParameterFactory& factory, const obd::IEcu& ecu, const std::shared_ptr<obd::IObdProxy>& proxy)
{
    auto parameter = factory.createParameter(ecu, obd::ParameterIdentifier::PID_VEHICLE_SPEED);
    if (!parameter || parameter->update(proxy) != obd::TR_SUCCESS)
        return false;
    const auto values = parameter->values(ecu, obd::UNIT_SYSTEM_METRIC);
    return values.size() == 1 && values[0];
}

void BM_LiveDataMemory(benchmark::State& state)
{
    constexpr int READS = 100000;
    constexpr int BLOCKS = 10;
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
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
            int64_t failures = 0;
            for (auto _ : state) {
                for (int i = 0; i < 1000; ++i)
                    failures += readSpeed(factory, *ecu, proxy) ? 0 : 1;
                const double start = residentKb();
                double afterFirst = start;
                const auto wallStart = std::chrono::steady_clock::now();
                for (int block = 0; block < BLOCKS; ++block) {
                    for (int i = 0; i < READS / BLOCKS; ++i)
                        failures += readSpeed(factory, *ecu, proxy) ? 0 : 1;
                    if (block == 0)
                        afterFirst = residentKb();
                }
                const double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
                const double end = residentKb();
                state.counters["rss_start_kb"] = start;
                state.counters["rss_end_kb"] = end;
                state.counters["rss_growth_kb"] = end - start;
                state.counters["rss_growth_after_first_block_kb"] = end - afterFirst;
                state.counters["us_per_read"] = 1e6 * wall / READS;
            }
            state.counters["failures"] = static_cast<double>(failures);
        }
        proxy->setDevice(nullptr);
        proxy->clearEcus();
    }
    sim.detach();
}

BENCHMARK(BM_LiveDataMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
