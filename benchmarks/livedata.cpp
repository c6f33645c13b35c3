// One live-data transaction end to end, as the GUI runs it: the sensor
// service of the library's facade reads the vehicle speed (service 01 PID
// 0D) of the in-process ELM327 simulator (petrol CAN car, no latency)
// through the fetcher and the dispatcher's worker, the device proxy, the
// adapter driver, the answer parser and the parameter's decoder; the worker
// paces successful requests 30 ms apart.
//
// Counters:
//   tx_per_s             transactions per second (wall clock)
//   pct_of_pacing_limit  tx_per_s against the pacing limit of 1000/30 per second
//   cpu_ms_per_tx        CPU per transaction of the caller's thread and the
//                        dispatcher's worker, without the pacing wait
//   pacing_cpu_ms_per_tx CPU that the pacing sleep itself costs
//   process_cpu_ms_per_tx the whole process, pacing and the simulator's
//                        transport threads included
//   failures             reads that gave no value

#include <benchmark/benchmark.h>

#include <memory>

#include "memorysettings.h"
#include "obd/link/databridge.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "pacedcounters.h"
#include "pacedloopmeter.h"
#include "scenario.h"
#include "simulator.h"

namespace {

void BM_LiveDataTransaction(benchmark::State& state)
{
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    auto sensors = obd::SensorServiceBuilder::create(facade, connection);
    if (!facade || !connection || !sensors) {
        state.SkipWithError("the facade or its services were not built");
        return;
    }
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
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
                const auto values = sensors->fetchValues(obd::ParameterIdentifier::PID_VEHICLE_SPEED);
                if (values.size() != 1 || !values[0]->value)
                    ++failures;
            }
            ReportPacedFigures(state, meter.finish(static_cast<double>(state.iterations())), failures);
        }
    }
    facade->connectionManager()->closeConnection();
    sim.detach();
}

BENCHMARK(BM_LiveDataTransaction)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
