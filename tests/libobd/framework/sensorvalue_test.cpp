/*
 * Covers the building blocks of a sensor reading: the formatter that rounds a number to text, the
 * numeric and textual values, the description of a sensor with its range per unit system, and the
 * unit conversions. A numeric value carries its uid, number and precision, and uses the precision
 * when it formats a number through toString. Callers hold values through the SensorValue base and
 * find the numeric ones with a dynamic cast.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "obd/framework/measurementunit.h"
#include "obd/framework/numericsensorvalue.h"
#include "obd/framework/sensorinfo.h"
#include "obd/framework/sensorvalue.h"
#include "obd/framework/typedvalueformater.h"

using namespace obd;

namespace {

// Halves go towards positive infinity, not away from zero: 12.25 gives 12.3 but -12.25 gives
// -12.2, and -2.5 gives -2. A negative number that rounds to zero loses its sign, so -0.05 reads
// 0.0. A carry may add a digit, as 99.96 to 100.0 does.
TEST(TypedValueFormater, RoundsHalvesUpwardAndWritesFixedDecimals)
{
    struct Case {
        int precision;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1, 12.34, "12.3"},      {1, 12.25, "12.3"}, {1, -12.25, "-12.2"},
        {1, -12.26, "-12.3"},    {0, -0.4, "0"},     {0, -0.6, "-1"},
        {0, 16383.75, "16384"},  {2, 0.125, "0.13"}, {2, 3, "3.00"},
        {3, 327.675, "327.675"}, {1, 0, "0.0"},      {1, 0.04, "0.0"},
        {1, -0.05, "0.0"},       {0, 2.5, "3"},      {0, -2.5, "-2"},
        {1, 99.96, "100.0"},     {0, 14.7, "15"},    {2, 1234567.891, "1234567.89"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypedValueFormater(c.precision).toString(c.value), c.text)
            << "precision " << c.precision << " value " << c.value;
    }
}

TEST(NumericSensorValue, TextsOfTheThreeTypes)
{
    auto u0 = ConcreateNumericSensorValue<unsigned int>::buildObject(120, 0u, 0);
    EXPECT_EQ(u0->uid(), 120);
    EXPECT_EQ(u0->numericValue(), 0.0);
    EXPECT_EQ(u0->textualValue(), "0");
    EXPECT_EQ(u0->toString(0.0), "0");

    EXPECT_EQ(ConcreateNumericSensorValue<double>::buildObject(1, 3.0, 2)->textualValue(), "3.00");
    EXPECT_EQ(ConcreateNumericSensorValue<double>::buildObject(1, 3.0, 0)->textualValue(), "3");
    EXPECT_EQ(ConcreateNumericSensorValue<double>::buildObject(1, 14.7, 0)->textualValue(), "15");
    EXPECT_EQ(ConcreateNumericSensorValue<int>::buildObject(1, -40, 0)->textualValue(), "-40");

    // The precision plays no part in an integer's own text, only in toString.
    auto seven = ConcreateNumericSensorValue<int>::buildObject(1, 7, 2);
    EXPECT_EQ(seven->textualValue(), "7");
    EXPECT_EQ(seven->toString(7.0), "7.00");
    auto big = ConcreateNumericSensorValue<unsigned int>::buildObject(1, 3000u, 2);
    EXPECT_EQ(big->textualValue(), "3000");
    EXPECT_EQ(big->toString(3000), "3000.00");

    // UINT_MAX does not fit a signed int but is exact in a double, so neither the number nor the
    // text may pass through int.
    auto max = ConcreateNumericSensorValue<unsigned int>::buildObject(1, UINT_MAX, 0);
    EXPECT_EQ(max->numericValue(), 4294967295.0);
    EXPECT_EQ(max->textualValue(), "4294967295");

    // toString formats any number with the value's precision, not its own number.
    EXPECT_EQ(ConcreateNumericSensorValue<double>::buildObject(1, 5.0, 1)->toString(99.96), "100.0");
}

TEST(NumericSensorValue, IsASensorValueThroughTheBase)
{
    std::shared_ptr<SensorValue> value = ConcreateNumericSensorValue<double>::buildObject(42, 1.25, 1);
    // This cast is how numeric and textual values are told apart; it yields null for a
    // TextualSensorValue, as checked below.
    auto numeric = std::dynamic_pointer_cast<NumericSensorValue>(value);
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->numericValue(), 1.25);
    // Rounding affects the text only; numericValue still returns the full 1.25.
    EXPECT_EQ(value->textualValue(), "1.3");

    std::shared_ptr<SensorValue> text = std::make_shared<TextualSensorValue>(30, "Closed loop");
    EXPECT_FALSE(std::dynamic_pointer_cast<NumericSensorValue>(text));
    EXPECT_EQ(text->textualValue(), "Closed loop");
    EXPECT_EQ(text->uid(), 30);
    EXPECT_EQ(TextualSensorValue(1, "").textualValue(), "");
}

TEST(SensorInfo, RecordsPerUnitSystem)
{
    SensorInfo info(123, "Engine RPM", true);
    EXPECT_EQ(info.uid(), 123);
    // The PID is the uid divided by ten without the remainder: 123 gives 12.
    EXPECT_EQ(info.pid(), 12);
    EXPECT_EQ(info.description(), "Engine RPM");
    EXPECT_TRUE(info.isNumeric());
    // Before a record is added, a unit system reports no unit and a range of 0 to 0.
    EXPECT_EQ(info.unit(UNIT_SYSTEM_METRIC), UNIT_NONE);
    EXPECT_EQ(info.minValue(UNIT_SYSTEM_METRIC), 0.0);
    EXPECT_EQ(info.maxValue(UNIT_SYSTEM_METRIC), 0.0);

    info.add(UNIT_SYSTEM_METRIC, UNIT_KPA, 0, 100);
    // A second record for the same unit system replaces the first, so RPM and 16384 win over kPa
    // and 100.
    info.add(UNIT_SYSTEM_METRIC, UNIT_RPM, 0, 16384);
    info.add(UNIT_SYSTEM_IMPERIAL, UNIT_PSI, -1, 14.5);
    EXPECT_EQ(info.unit(UNIT_SYSTEM_METRIC), UNIT_RPM);
    EXPECT_EQ(info.maxValue(UNIT_SYSTEM_METRIC), 16384.0);
    EXPECT_EQ(info.unit(UNIT_SYSTEM_IMPERIAL), UNIT_PSI);
    EXPECT_EQ(info.minValue(UNIT_SYSTEM_IMPERIAL), -1.0);

    // The copy must carry the records of both unit systems, not just the uid and description.
    const SensorInfo copy(info);
    EXPECT_EQ(copy.unit(UNIT_SYSTEM_IMPERIAL), UNIT_PSI);
    EXPECT_EQ(copy.maxValue(UNIT_SYSTEM_METRIC), 16384.0);
}

TEST(MeasurementUnit, CodesAndConversions)
{
    // The numeric codes are part of what is tested: renumbering the units makes these lines fail.
    EXPECT_EQ(UNIT_PSI, 37);
    EXPECT_EQ(UNIT_LBF_FT, 61);
    EXPECT_EQ(UNIT_CELSIUS_PER_KG_PER_SECOND, 65);
    // A rate of change scales by 9/5 without the offset of 32, so 10 gives 18 and not 50.
    EXPECT_DOUBLE_EQ(CelsiusPerSecondToFahrenheitPerSecond(10), 18.0);
    EXPECT_DOUBLE_EQ(GramsPerSecondToPoundsPerSecond(1000), 2.20462262);
    // This factor has more digits than the one for grams per second above. The comparison is tight
    // enough to tell them apart, so one cannot replace the other.
    EXPECT_DOUBLE_EQ(GramsToPounds(1000), 2.20462262185);
    EXPECT_DOUBLE_EQ(KilojoulesToBtu(2), 1.895633975826);
}

} // namespace
