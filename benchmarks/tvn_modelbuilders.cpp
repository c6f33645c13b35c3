// Building the display records of one reading of a four-value parameter, as
// the parameter repository does for every live-data update: four sensor
// records with their limits and their four value texts each (current,
// minimum, maximum, average with the unit). Budget: 10 us per reading.
//
// Two readings: four exhaust-gas temperatures (text, blank, unit label) and
// four run times (hours and minutes from a 64-bit number of seconds).
//
// The Time column is the cost of one reading; the counter budget_ns is the
// budget it must stay within.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tvn/parametermodelbuilder.h"

namespace {

std::shared_ptr<obd::ParameterDataModel> Reading(obd::ParameterIdentifier::Id pid, MeasurementUnit unit,
                                                 const std::vector<std::string>& values)
{
    std::vector<std::shared_ptr<obd::SensorDataModel>> sensors;
    for (int i = 0; i < 4; ++i) {
        const int uid = obd::Pid2Uid(pid, i);
        const std::string& value = values[static_cast<size_t>(i)];
        sensors.push_back(std::make_shared<obd::SensorDataModel>(
            uid, "Sensor " + std::to_string(i + 1), unit,
            std::make_shared<obd::SensorValueDataModel>(uid, value, "-40.0", value, value),
            std::make_shared<obd::SensorDataModel::Numeric>(-41, 6514)));
    }
    return std::make_shared<obd::ParameterDataModel>(pid, "Parameter of four values", sensors);
}

void Run(benchmark::State& state, const std::shared_ptr<obd::ParameterDataModel>& data)
{
    for (auto _ : state) {
        auto model = tvn::ParameterModelBuilder::build(data);
        benchmark::DoNotOptimize(model);
    }
    state.counters["budget_ns"] = 10000;
}

void BM_FourTemperatures(benchmark::State& state)
{
    Run(state, Reading(obd::ParameterIdentifier::PID_EXHAUST_GAS_TEMPERATURE_BANK1, UNIT_CELSIUS,
                       {"412.3", "398.1", "377.0", "355.6"}));
}

void BM_FourRunTimes(benchmark::State& state)
{
    Run(state,
        Reading(obd::ParameterIdentifier::PID_ENGINE_RUNTIME2, UNIT_SECOND, {"86399", "3725", "9999999999", "187"}));
}

} // namespace

BENCHMARK(BM_FourTemperatures);
BENCHMARK(BM_FourRunTimes);

BENCHMARK_MAIN();
