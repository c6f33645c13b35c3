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
//
// BM_ProofCostOnASlowAdapter/<sync ms>: what proving the link in step costs
// on a slow adapter (its AT commands and OBD requests answered in 100 ms,
// its identity, the sync command, in the given time). The engine speed is
// read back to back, as a gauge does (the link proves such a series in step
// from time to time, spaced by the proof's own cost), then the engine speed
// and the vehicle speed in turn for as long (their answers tell each other
// apart: no proof). LINK_BENCH_SECONDS sets how long each runs (default 30).
//   one_pid_per_s, in_turn_per_s  reads per second of each
//   one_pid_pct                    the first against the second (the budget:
//                                  at least 95)
//   proofs                         sync commands written while one PID was read
//   failures                       reads of either that gave no value
//
// BM_ReadsWhileEveryAnswerComesTwice/<copy ms>: the read rate while the
// adapter's link writes every answer twice, the copy the given time after it
// (a bridge that repeats what it carries), on the simulator without latency:
// once the link has seen copies it waits for each answer's copy and passes it
// over before the next request. The copies start once the connection is up;
// the engine speed is read back to back, then the engine speed and the
// vehicle speed in turn, for LINK_BENCH_SECONDS each (default 30).
//   one_pid_per_s, in_turn_per_s  reads per second of each (without copies
//                                  the worker's pacing allows 1000/30)
//   failed                         reads of either that gave no value
//   wrong                          values read that are not the answer to
//                                  their own request (the last request for
//                                  the PID the adapter had taken when the read
//                                  returned), by the engine's logs; a copy
//                                  taken at the onset may show here

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "loggedanswers.h"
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

// Reads for `seconds` the engine speed back to back, or the engine speed and
// the vehicle speed in turn, handing each read's PID and values to `took`;
// reads per second.
template <typename Took>
double ReadFor(obd::ISensorService& sensors, double seconds, bool inTurn, Took took)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int reads = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        const auto pid = inTurn && reads % 2 == 1 ? obd::ParameterIdentifier::PID_VEHICLE_SPEED
                                                  : obd::ParameterIdentifier::PID_ENGINE_RPM;
        took(pid, sensors.fetchValues(pid));
        ++reads;
    }
    return reads / std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ProofCostOnASlowAdapter(benchmark::State& state)
{
    const uint32_t syncMs = static_cast<uint32_t>(state.range(0));
    const char* secondsText = std::getenv("LINK_BENCH_SECONDS");
    const double seconds = secondsText != nullptr ? std::atof(secondsText) : 30.0;
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    auto sensors = obd::SensorServiceBuilder::create(facade, connection);
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    elmsim::Timing timing;
    timing.atMs = 100;
    timing.obdMs = 100;
    timing.commands["ATI"] = static_cast<int>(syncMs);
    sim.setTiming(timing);
    auto bridge = std::make_shared<obd::DataBridge>();
    sim.attach(bridge);
    if (!facade->connectionManager()->openConnection(bridge, obd::DLP_AUTOMATIC, false)) {
        state.SkipWithError("the simulated adapter did not connect");
        sim.detach();
        return;
    }
    int64_t failures = 0;
    const auto run = [&](bool inTurn) {
        return ReadFor(*sensors, seconds, inTurn, [&](auto, const auto& values) {
            if (values.size() != 1 || !values[0]->value)
                ++failures;
        });
    };
    double onePid = 0;
    double inTurn = 0;
    int64_t proofs = 0;
    for (auto _ : state) {
        const std::size_t mark = sim.commands().size();
        onePid = run(false);
        const std::vector<std::string> commands = sim.commands();
        proofs = std::count(commands.begin() + static_cast<std::ptrdiff_t>(std::min(mark, commands.size())),
                            commands.end(), std::string("ATI"));
        inTurn = run(true);
    }
    state.counters["one_pid_per_s"] = onePid;
    state.counters["in_turn_per_s"] = inTurn;
    state.counters["one_pid_pct"] = inTurn > 0 ? 100.0 * onePid / inTurn : 0.0;
    state.counters["proofs"] = static_cast<double>(proofs);
    state.counters["failures"] = static_cast<double>(failures);
    facade->connectionManager()->closeConnection();
    sim.detach();
}

BENCHMARK(BM_ProofCostOnASlowAdapter)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(250)
    ->Arg(1600)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_ReadsWhileEveryAnswerComesTwice(benchmark::State& state)
{
    const char* secondsText = std::getenv("LINK_BENCH_SECONDS");
    const double seconds = secondsText != nullptr ? std::atof(secondsText) : 30.0;
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    auto sensors = obd::SensorServiceBuilder::create(facade, connection);
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    // Every request and answer of the run stays in the logs.
    sim.setCommandLogLimit(std::numeric_limits<std::size_t>::max());
    auto bridge = std::make_shared<obd::DataBridge>();
    sim.attach(bridge);
    if (!facade->connectionManager()->openConnection(bridge, obd::DLP_AUTOMATIC, false)) {
        state.SkipWithError("the simulated adapter did not connect");
        sim.detach();
        return;
    }
    elmsim::LinkFaults copies;
    copies.copies = true;
    copies.copyDelayMs = static_cast<int>(state.range(0));
    sim.setLinkFaults(copies);

    // A value read, with the number of requests for its PID the adapter had taken by then.
    struct Read {
        uint8_t pid;
        double value;
        std::size_t taken;
    };
    std::vector<Read> reads;
    int64_t failed = 0;
    const auto run = [&](bool inTurn) {
        return ReadFor(*sensors, seconds, inTurn, [&](auto pid, const auto& values) {
            const std::size_t taken = obd::test::RequestsTaken(sim.commands(), static_cast<uint8_t>(pid));
            if (values.size() != 1 || !values[0]->value)
                ++failed;
            else
                reads.push_back({static_cast<uint8_t>(pid), std::atof(values[0]->value->value.c_str()), taken});
        });
    };
    double onePid = 0;
    double inTurn = 0;
    for (auto _ : state) {
        onePid = run(false);
        inTurn = run(true);
    }
    facade->connectionManager()->closeConnection();
    sim.detach();

    const std::vector<elmsim::AnsweredRequest> log = sim.answers();
    const auto rpm = obd::test::EcmValues(log, obd::ParameterIdentifier::PID_ENGINE_RPM);
    const auto speed = obd::test::EcmValues(log, obd::ParameterIdentifier::PID_VEHICLE_SPEED);
    const auto wrong = std::count_if(reads.begin(), reads.end(), [&](const Read& read) {
        return !obd::test::IsOwnAnswer(read.value, read.pid == obd::ParameterIdentifier::PID_ENGINE_RPM ? rpm : speed,
                                       read.taken);
    });
    state.counters["one_pid_per_s"] = onePid;
    state.counters["in_turn_per_s"] = inTurn;
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["wrong"] = static_cast<double>(wrong);
}

BENCHMARK(BM_ReadsWhileEveryAnswerComesTwice)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
