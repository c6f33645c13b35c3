/*
 * Checks the running value, minimum, maximum and average that SensorData keeps for one sensor.
 * Samples go in through setValue together with their unit system, and the results come out as
 * text. The numbers are kept apart from their formatting, so the newest sample decides how many
 * decimals the older extremes show. A textual sample or a change of unit system ends the
 * statistics gathered so far.
 */
#include <gtest/gtest.h>

#include <memory>

#include "obd/framework/numericsensorvalue.h"
#include "obd/framework/sensordata.h"

using namespace obd;

namespace {

std::shared_ptr<SensorValue> number(double value, int precision)
{
    // The uid stays the same in each call, so the samples count as readings of one sensor.
    return ConcreateNumericSensorValue<double>::buildObject(120, value, precision);
}

TEST(SensorData, NumericStatisticsUseThePrecisionOfTheLastValue)
{
    SensorData data;
    data.setValue(number(10, 1), UNIT_SYSTEM_METRIC);
    ASSERT_TRUE(data.isNumeric());
    EXPECT_EQ(data.value(), "10.0");
    EXPECT_EQ(data.minimum(), "10.0");
    EXPECT_EQ(data.maximum(), "10.0");
    EXPECT_EQ(data.average(), "10.0");

    data.setValue(number(20, 2), UNIT_SYSTEM_METRIC);
    EXPECT_EQ(data.value(), "20.00");
    EXPECT_EQ(data.minimum(), "10.00");
    EXPECT_EQ(data.maximum(), "20.00");
    EXPECT_EQ(data.average(), "15.00");

    data.setValue(number(-3, 0), UNIT_SYSTEM_METRIC);
    // Precision 0 now applies to the older samples too: the maximum 20.00 reads 20, and the
    // average is (10 + 20 - 3) / 3 = 9.
    EXPECT_EQ(data.minimum(), "-3");
    EXPECT_EQ(data.maximum(), "20");
    EXPECT_EQ(data.average(), "9");
}

TEST(SensorData, IntegerValueIsFormattedWithItsPrecision)
{
    SensorData data;
    data.setValue(ConcreateNumericSensorValue<unsigned>::buildObject(120, 3000u, 2), UNIT_SYSTEM_METRIC);
    // The integer's own text would be 3000; the decimals show that the number is formatted with
    // the precision of the value.
    EXPECT_EQ(data.value(), "3000.00");
}

TEST(SensorData, TextualValueHasNoStatistics)
{
    SensorData data;
    data.setValue(number(5, 0), UNIT_SYSTEM_METRIC);
    data.setValue(std::make_shared<TextualSensorValue>(30, "Closed loop"), UNIT_SYSTEM_METRIC);
    EXPECT_FALSE(data.isNumeric());
    EXPECT_EQ(data.value(), "Closed loop");
    // The 5 set before must not show through: without a numeric value the statistics are empty
    // text, not zero.
    EXPECT_EQ(data.minimum(), "");
    EXPECT_EQ(data.maximum(), "");
    EXPECT_EQ(data.average(), "");
}

// Metric and imperial samples of one sensor are different numbers: a change
// of unit system starts the statistics afresh instead of mixing them.
TEST(SensorData, AnotherUnitSystemRestartsTheStatistics)
{
    SensorData data;
    data.setValue(number(100, 0), UNIT_SYSTEM_METRIC);
    data.setValue(number(50, 0), UNIT_SYSTEM_METRIC);
    data.setValue(number(62, 0), UNIT_SYSTEM_IMPERIAL);
    EXPECT_EQ(data.minimum(), "62");
    EXPECT_EQ(data.maximum(), "62");
    EXPECT_EQ(data.average(), "62");
    data.setValue(number(31, 0), UNIT_SYSTEM_IMPERIAL);
    EXPECT_EQ(data.average(), "47"); // (62 + 31) / 2 rounded half up
    // Returning to metric does not bring back the earlier 100 and 50; the statistics start again
    // from 80.
    data.setValue(number(80, 0), UNIT_SYSTEM_METRIC);
    EXPECT_EQ(data.minimum(), "80");
    EXPECT_EQ(data.maximum(), "80");
}

} // namespace
