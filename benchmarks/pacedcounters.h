/*
 * Copies a finished paced run's figures and the caller's failure count into the benchmark's
 * counters, to be called once the timed loop has ended.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "pacedloopmeter.h"

// The figures of a paced run as the benchmark's counters.
inline void ReportPacedFigures(benchmark::State& state, const obd::test::PacedFigures& figures, int64_t failures)
{
    // Set without rate flags, so the library doesn't divide these figures again by time or
    // iterations.
    state.counters["tx_per_s"] = figures.perSecond;
    state.counters["pct_of_pacing_limit"] = figures.pctOfPacingLimit;
    state.counters["cpu_ms_per_tx"] = figures.cpuMsPerTx;
    state.counters["pacing_cpu_ms_per_tx"] = figures.pacingCpuMsPerTx;
    state.counters["process_cpu_ms_per_tx"] = figures.processCpuMsPerTx;
    // A total for the run; counters hold doubles, hence the cast.
    state.counters["failures"] = static_cast<double>(failures);
}
