// The live sensor table's recording: heap per logged value, and the CSV
// export of a long recording (time and peak memory).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pages/livedata/sensordatalog.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"

using torvane::SensorDataLog;

namespace {

constexpr int kColumns = 10;
constexpr int kValues = 1000000;

struct Recording {
    std::vector<std::shared_ptr<tvn::ParameterModel>> parameters;
    std::vector<std::shared_ptr<tvn::SensorModel>> reading; // one value per column
};

Recording recording()
{
    Recording r;
    for (int c = 0; c < kColumns; ++c) {
        const int pid = 4 + c;
        auto sensor = std::make_shared<tvn::SensorModel>(pid * 10, "Sensor", MeasurementUnit{}, nullptr, nullptr);
        r.parameters.push_back(std::make_shared<tvn::ParameterModel>(
            static_cast<obd::ParameterIdentifier::Id>(pid), "Parameter " + std::to_string(pid),
            std::vector<std::shared_ptr<tvn::SensorModel>>{sensor}));
        r.reading.push_back(std::make_shared<tvn::SensorModel>(
            pid * 10, "Sensor", MeasurementUnit{}, nullptr,
            std::make_shared<tvn::SensorValueModel>("1234.5", "1234.5 rpm", "", "", "")));
    }
    return r;
}

// Peak resident memory in bytes since the last reset.
long peakRss()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) * 1024;
    }
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Heap bytes per logged value over a million values (one read = one value).
void BM_HeapPerLoggedValue(benchmark::State& state)
{
    const Recording r = recording();
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto log = std::make_unique<SensorDataLog>(r.parameters);
        for (int i = 0; i < kValues; ++i)
            log->add({r.reading[i % kColumns]});
        const size_t after = mallinfo2().uordblks;
        state.counters["heap_bytes_per_value"] = double(after - before) / kValues;
        benchmark::DoNotOptimize(log);
    }
}
BENCHMARK(BM_HeapPerLoggedValue)->Unit(benchmark::kMillisecond)->Iterations(1);

// The export of a million values in ten columns (budget: 3 s, 64 MB extra peak).
void BM_WriteCsvMillionValues(benchmark::State& state)
{
    const Recording r = recording();
    SensorDataLog log(r.parameters);
    for (int i = 0; i < kValues; ++i)
        log.add({r.reading[i % kColumns]});
    for (auto _ : state) {
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        resetPeakRss();
        const long before = peakRss();
        benchmark::DoNotOptimize(log.writeCsv(sink));
        state.counters["extra_peak_mb"] = double(peakRss() - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_WriteCsvMillionValues)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
