#pragma once

// Helpers of the live-data PID tests: feed payloads straight into a PID's
// decoder and compare its descriptions and values with tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "obd/framework/numericsensorvalue.h"
#include "obd/framework/powertrainparameter.h"

namespace obd::test {

using Bytes = std::vector<uint8_t>;

// Opens the protected decoder of a PID class.
template <typename Pid>
class Decoder : public Pid {
public:
    explicit Decoder(const IEcu& ecu, ObdMode mode = OBD_MODE_CURRENT_DATA, uint8_t frame = 0)
        : Pid(ecu, mode, frame)
    {
    }
    using Pid::fromPayload;
};

// One expected value: its uid and its display text in both unit systems.
struct ExpectedValue {
    int uid;
    std::string metric;
    std::string imperial;
};

// One expected description.
struct ExpectedInfo {
    int uid;
    std::string caption;
    bool numeric;
    MeasurementUnit metricUnit;
    double metricMin;
    double metricMax;
    MeasurementUnit imperialUnit;
    double imperialMin;
    double imperialMax;
};

inline std::shared_ptr<FakeEcu> MakeEcu(EcuId id = 0x7E8)
{
    return std::make_shared<FakeEcu>(id);
}

// The uids and texts that `values` gives in both unit systems.
inline void ExpectValues(PowertrainParameter& pid, const IEcu& ecu, const std::vector<ExpectedValue>& expected,
                         const std::string& context)
{
    const auto metric = pid.values(ecu, UNIT_SYSTEM_METRIC);
    const auto imperial = pid.values(ecu, UNIT_SYSTEM_IMPERIAL);
    ASSERT_EQ(metric.size(), expected.size()) << context;
    ASSERT_EQ(imperial.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(metric[i]->uid(), expected[i].uid) << context << " #" << i;
        EXPECT_EQ(metric[i]->textualValue(), expected[i].metric) << context << " uid " << expected[i].uid;
        EXPECT_EQ(imperial[i]->uid(), expected[i].uid) << context << " #" << i;
        EXPECT_EQ(imperial[i]->textualValue(), expected[i].imperial) << context << " uid " << expected[i].uid;
    }
}

// Every description, in order, with its units and ranges.
inline void ExpectInfos(PowertrainParameter& pid, const IEcu& ecu, const std::vector<ExpectedInfo>& expected)
{
    const auto infos = pid.sensorInfo(ecu);
    ASSERT_EQ(infos.size(), expected.size()) << pid.description();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedInfo& e = expected[i];
        const SensorInfo& info = *infos[i];
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(info.uid(), e.uid);
        EXPECT_EQ(info.description(), e.caption);
        EXPECT_EQ(info.isNumeric(), e.numeric);
        EXPECT_EQ(info.unit(UNIT_SYSTEM_METRIC), e.metricUnit);
        EXPECT_DOUBLE_EQ(info.minValue(UNIT_SYSTEM_METRIC), e.metricMin);
        EXPECT_DOUBLE_EQ(info.maxValue(UNIT_SYSTEM_METRIC), e.metricMax);
        EXPECT_EQ(info.unit(UNIT_SYSTEM_IMPERIAL), e.imperialUnit);
        EXPECT_DOUBLE_EQ(info.minValue(UNIT_SYSTEM_IMPERIAL), e.imperialMin);
        EXPECT_DOUBLE_EQ(info.maxValue(UNIT_SYSTEM_IMPERIAL), e.imperialMax);
    }
}

// A text description: no unit records.
inline ExpectedInfo TextInfo(int uid, const std::string& caption)
{
    return {uid, caption, false, UNIT_NONE, 0, 0, UNIT_NONE, 0, 0};
}

// The numeric value at `index` of `values`.
inline double NumberAt(const std::vector<std::shared_ptr<SensorValue>>& values, std::size_t index)
{
    auto numeric = std::dynamic_pointer_cast<NumericSensorValue>(values.at(index));
    EXPECT_NE(numeric, nullptr) << "value " << index << " is not numeric";
    return numeric ? numeric->numericValue() : 0.0;
}

} // namespace obd::test
