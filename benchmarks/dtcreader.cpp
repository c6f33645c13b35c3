// Trouble-code database: a lookup by code (well under 5 us) and the sorted
// full list (under 20 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "obd/framework/dtcreader.h"

namespace {

// One lookup ahead of the timed loop, so work the reader does only on its first call stays out of
// the figures.
void loadDatabase()
{
    benchmark::DoNotOptimize(obd::DtcReader::getTroubleCodes("P0000"));
}

void BM_LookupByCode(benchmark::State& state, std::string code)
{
    loadDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(obd::DtcReader::getTroubleCodes(code));
}
// The second argument becomes the suffix of the reported name, as in
// BM_LookupByCode/generic_P0420; the third is passed as the code.
BENCHMARK_CAPTURE(BM_LookupByCode, generic_P0420, std::string("P0420"));
BENCHMARK_CAPTURE(BM_LookupByCode, many_makes_P1399, std::string("P1399"));
BENCHMARK_CAPTURE(BM_LookupByCode, unknown_P1FFF, std::string("P1FFF"));

void BM_GenericCode(benchmark::State& state)
{
    loadDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(obd::DtcReader::getGenericCode("P0133"));
}
BENCHMARK(BM_GenericCode);

void BM_SortedFullList(benchmark::State& state)
{
    loadDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(obd::DtcReader::getTroubleCodes());
    // Items are list entries, not calls: iterations times list length. The extra call that gets
    // the length runs after the timed loop.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(obd::DtcReader::getTroubleCodes().size()));
}
BENCHMARK(BM_SortedFullList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
