// Live data through the bridge, as the sensor pages poll it: the parameter
// repository's getValues(id, true) reads the engine speed (service 01 PID
// 0C) of the in-process ELM327 simulator (petrol CAN car, no latency)
// through its own sensor service, the dispatcher's worker, the adapter
// driver and the parameter's decoder, then builds the display records. The
// worker paces successful requests 30 ms apart. The library's own figure
// is the sensor service read directly, in the same program.
//
// The traffic log: a million adapter messages handed to the dongle
// repository as the library's troubleshooting service hands them (on the
// caller's thread, one call per message), with what stays held and how far
// the resident size grew.
//
// Counters of the paced runs (see pacedcounters.h):
//   cpu_ms_per_tx        CPU per transaction of the caller's thread and the
//                        dispatcher's worker, without the pacing wait
//   pct_of_pacing_limit  transactions per second against 1000/30 per second
//   failures             reads that gave no value

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/notifier.h"
#include "memorysettings.h"
#include "obd/link/databridge.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "obd/services/itroubleshootingservice.h"
#include "pacedcounters.h"
#include "pacedloopmeter.h"
#include "scenario.h"
#include "simulator.h"
#include "tvn/donglerepository.h"
#include "tvn/parameterrepository.h"

namespace {

using Id = obd::ParameterIdentifier::Id;

// Runs `read` once per iteration against the connected simulator; `read`
// answers whether the transaction gave a value.
template <typename Read>
void RunPaced(benchmark::State& state, const std::shared_ptr<obd::IObdTorvane>& facade, Read read)
{
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    sim.setCommandLogLimit(0);
    auto bridge = std::make_shared<obd::DataBridge>();
    sim.attach(bridge);
    if (!facade->connectionManager()->openConnection(bridge, obd::DLP_AUTOMATIC, false)) {
        state.SkipWithError("the simulated adapter did not connect");
    } else {
        obd::test::PacedLoopMeter meter;
        if (!meter.start()) {
            state.SkipWithError("the dispatcher refused the first item");
        } else {
            int64_t failures = 0;
            for (auto _ : state) {
                if (!read())
                    ++failures;
            }
            ReportPacedFigures(state, meter.finish(static_cast<double>(state.iterations())), failures);
        }
    }
    facade->connectionManager()->closeConnection();
    sim.detach();
}

void BM_RepositoryLiveData(benchmark::State& state)
{
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    tvn::ParameterRepository repository(facade);
    RunPaced(state, facade, [&] {
        const auto values = repository.getValues(Id::PID_ENGINE_RPM, true);
        return values.size() == 1 && values[0]->value;
    });
}

void BM_LibraryLiveData(benchmark::State& state)
{
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    auto sensors = obd::SensorServiceBuilder::create(facade, connection);
    RunPaced(state, facade, [&] {
        const auto values = sensors->fetchValues(Id::PID_ENGINE_RPM);
        return values.size() == 1 && values[0]->value;
    });
}

// Hands every message to its observers, as the library's service does.
class LogSource : public obd::ITroubleshootingService, public vantrel::Notifier<obd::ITroubleshootingServiceObserver> {
public:
    std::string sendMessage(const std::string&, int32_t) override { return {}; }
    void enableDataLog() override {}
    bool isDataLogEnabled() override { return true; }
    void disableDataLog() override {}
    void log(const std::shared_ptr<obd::MessageDataModel>& entry)
    {
        notify(&obd::ITroubleshootingServiceObserver::onLogEntryAdded, entry);
    }
};

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_TrafficLog(benchmark::State& state)
{
    constexpr int MESSAGES = 1000000;
    auto source = std::make_shared<LogSource>();
    tvn::DongleRepository repository(nullptr, source, nullptr);
    const double before = ResidentMegabytes();
    for (auto _ : state) {
        for (int i = 0; i < MESSAGES; ++i) {
            source->log(std::make_shared<obd::MessageDataModel>("12:34:56", i % 2, i % 2 ? "010C" : "41 0C 1A F8"));
        }
    }
    const double after = ResidentMegabytes();
    state.counters["held"] = static_cast<double>(repository.getMessages().size());
    state.counters["rss_growth_mb"] = after - before;
    state.counters["ns_per_message"] = benchmark::Counter(static_cast<double>(state.iterations()) * MESSAGES,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TrafficLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepositoryLiveData)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryLiveData)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
