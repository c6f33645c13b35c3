// The model builders: value texts with their units, run times as hours and
// minutes or minutes and seconds, limits and readings carried over, and
// parameters that share their sensor records.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tvn/isnumeric.h"
#include "tvn/parametermodelbuilder.h"
#include "tvn/sensormodelbuilder.h"

using obd::ParameterIdentifier;

namespace {

// One reading and the text it must become. `unit` is a plain int so that the table can also hold
// 99, a code without a label.
struct Row {
    int uid;
    const char* text;
    int unit;
    const char* expected;
};

// Shown by GoogleTest for a failing row. The uid, text and unit are enough to find it in the
// table.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << "uid " << row.uid << " \"" << row.text << "\" unit " << row.unit;
}

// A sensor's uid is its PID times ten plus the sensor's place within the parameter, so these
// constants name the first sensor of each PID.
constexpr int MIL_RUNTIME = ParameterIdentifier::PID_ENGINE_RUNTIME_MIL * 10;
constexpr int DTC_RUNTIME = ParameterIdentifier::PID_ENGINE_RUNTIME_DTC * 10;
constexpr int RUNTIME = ParameterIdentifier::PID_ENGINE_RUNTIME * 10;
constexpr int RUNTIME2 = ParameterIdentifier::PID_ENGINE_RUNTIME2 * 10;
constexpr int RPM = ParameterIdentifier::PID_ENGINE_RPM * 10;

// Division truncates toward zero, so -61 minutes is -1 hour and -1 minute, and 3725 seconds is 62
// minutes and 5 seconds. RUNTIME takes values up to 2147483647, and one more is written as plain
// text. RUNTIME2 has the 64-bit range and drops the seconds: 86399 is 23 hours with 3599 seconds
// left, hence 59 minutes. The degree text in the last row is split in two literals because "C" is
// a hex digit and would otherwise join the escape before it.
const Row ROWS[] = {
    // Minutes as hours and minutes.
    {DTC_RUNTIME, "59", UNIT_MINUTE, "0 hrs 59 min"},
    {DTC_RUNTIME, "60", UNIT_MINUTE, "1 hrs 0 min"},
    {MIL_RUNTIME, "125", UNIT_MINUTE, "2 hrs 5 min"},
    {MIL_RUNTIME, "187", UNIT_MINUTE, "3 hrs 7 min"},
    // The unit given plays no part in a run time.
    {DTC_RUNTIME, "125", UNIT_NONE, "2 hrs 5 min"},
    // Read up to the first non-digit, after blanks and a sign.
    {DTC_RUNTIME, "12.7", UNIT_MINUTE, "0 hrs 12 min"},
    {DTC_RUNTIME, " \t+61", UNIT_MINUTE, "1 hrs 1 min"},
    {DTC_RUNTIME, "-61", UNIT_MINUTE, "-1 hrs -1 min"},
    // Seconds as minutes and seconds; the remainder keeps the sign.
    {RUNTIME, "-5", UNIT_SECOND, "0 min -5 s"},
    {RUNTIME, "3725", UNIT_SECOND, "62 min 5 s"},
    {RUNTIME, "2147483647", UNIT_SECOND, "35791394 min 7 s"},
    {RUNTIME, "-2147483648", UNIT_SECOND, "-35791394 min -8 s"},
    // 64-bit seconds as hours and minutes, any value of the PID.
    {RUNTIME2, "86399", UNIT_SECOND, "23 hrs 59 min"},
    {RUNTIME2 + 2, "3725", UNIT_SECOND, "1 hrs 2 min"},
    {RUNTIME2, "9999999999", UNIT_SECOND, "2777777 hrs 46 min"},
    // A run time that is no number, or too large, is written like any value.
    {DTC_RUNTIME, "NO DATA", UNIT_MINUTE, "NO DATA min"},
    {MIL_RUNTIME, "-", UNIT_MINUTE, "- min"},
    {RUNTIME, "99999999999", UNIT_SECOND, "99999999999 s"},
    {RUNTIME, "2147483648", UNIT_NONE, "2147483648"},
    {RUNTIME2, "99999999999999999999", UNIT_SECOND, "99999999999999999999 s"},
    // Any other value: text, blank, label; the text alone without unit; a
    // code without label leaves the blank.
    {RPM, "850", UNIT_RPM, "850 RPM"},
    {RPM, "850", UNIT_NONE, "850"},
    {RPM, "850", 99, "850 "},
    {RPM + 1, "abc", UNIT_PERCENT, "abc %"},
    {ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE * 10, "-40", UNIT_CELSIUS,
     "-40 \xC2\xB0"
     "C"},
};

// Adds nothing to the base class; it exists to give the parameter type and a suite name to TEST_P.
class ValueTexts : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(ValueTexts, EveryTextOfTheReading)
{
    const Row& row = GetParam();
    // The same text goes in as current, minimum, maximum and average, so one expected text covers
    // all four and shows that they are formatted alike.
    auto data = std::make_shared<obd::SensorDataModel>(
        row.uid, "caption", static_cast<MeasurementUnit>(row.unit),
        std::make_shared<obd::SensorValueDataModel>(row.uid, row.text, row.text, row.text, row.text),
        std::make_shared<obd::SensorDataModel::Numeric>(-1, 100));
    // Declared outside the macro, because a variable declared in the statement under
    // ASSERT_NO_THROW would end with it. Texts that are no number or do not fit must fall back to
    // plain text and not throw.
    std::shared_ptr<tvn::SensorModel> model;
    ASSERT_NO_THROW(model = tvn::SensorModelBuilder::build(data));
    ASSERT_TRUE(model->value);
    // The raw text stays as it was read, without unit or conversion, whatever the display text
    // becomes.
    EXPECT_EQ(model->value->raw, row.text);
    EXPECT_EQ(model->value->current, row.expected);
    EXPECT_EQ(model->value->minimum, row.expected);
    EXPECT_EQ(model->value->maximum, row.expected);
    EXPECT_EQ(model->value->average, row.expected);
}

// Makes one test per table row, so a new row needs no further code.
INSTANTIATE_TEST_SUITE_P(Builders, ValueTexts, ::testing::ValuesIn(ROWS));

TEST(SensorModelBuilder, CopiesTheSensorAndItsLimits)
{
    // The reading is given as current, minimum, maximum and average. All four differ, so a mix-up
    // between the fields would show.
    auto data = std::make_shared<obd::SensorDataModel>(
        RPM, "Engine RPM", UNIT_RPM, std::make_shared<obd::SensorValueDataModel>(RPM, "850", "800", "900", "851"),
        std::make_shared<obd::SensorDataModel::Numeric>(-1, 16384));
    const auto model = tvn::SensorModelBuilder::build(data);
    EXPECT_EQ(model->uid, RPM);
    EXPECT_EQ(model->description, "Engine RPM");
    EXPECT_EQ(model->unit, UNIT_RPM);
    // The limits are optional in the model, so they are checked before use.
    ASSERT_TRUE(model->limits);
    EXPECT_EQ(model->limits->min, -1);
    EXPECT_EQ(model->limits->max, 16384);
    EXPECT_EQ(model->value->minimum, "800 RPM");
    EXPECT_EQ(model->value->maximum, "900 RPM");
    EXPECT_EQ(model->value->average, "851 RPM");
    // Being numeric depends on the limits and not on the reading: a sensor with limits but no
    // value counts as numeric as well.
    EXPECT_TRUE(tvn::IsNumeric(model));
}

TEST(SensorModelBuilder, TextSensorHasNoLimitsAndNoStatistics)
{
    const int uid = ParameterIdentifier::PID_FUEL_SYSTEM * 10;
    // This reading has only a current text, and the null pointer at the end stands for no limits.
    auto data = std::make_shared<obd::SensorDataModel>(uid, "Fuel system 1 status", UNIT_NONE,
                                                       std::make_shared<obd::SensorValueDataModel>(uid, "Closed loop"),
                                                       nullptr);
    const auto model = tvn::SensorModelBuilder::build(data);
    EXPECT_FALSE(model->limits);
    EXPECT_FALSE(tvn::IsNumeric(model));
    ASSERT_TRUE(model->value);
    EXPECT_EQ(model->value->raw, "Closed loop");
    EXPECT_EQ(model->value->current, "Closed loop");
    // Statistics that were never given stay empty and do not repeat the current text.
    EXPECT_EQ(model->value->minimum, "");
    EXPECT_EQ(model->value->maximum, "");
    EXPECT_EQ(model->value->average, "");
}

TEST(SensorModelBuilder, DescriptionWithoutReadingHasNoValue)
{
    // This constructor takes no reading, and its last argument is the limits.
    auto data = std::make_shared<obd::SensorDataModel>(RPM, "Engine RPM", UNIT_RPM,
                                                       std::make_shared<obd::SensorDataModel::Numeric>(0, 16384));
    const auto model = tvn::SensorModelBuilder::build(data);
    // The value is a null pointer and not a record of empty texts, so users of a model must test
    // it before reading from it.
    EXPECT_FALSE(model->value);
    EXPECT_TRUE(model->limits);
}

TEST(ParameterModelBuilder, BuildsEverySensorInOrder)
{
    // The two sensors get the uids base and base + 1, following the rule of PID times ten plus
    // place.
    const int base = ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK1 * 10;
    auto voltage = std::make_shared<obd::SensorDataModel>(base, "Voltage", UNIT_VOLT,
                                                          std::make_shared<obd::SensorValueDataModel>(base, "0.45"),
                                                          std::make_shared<obd::SensorDataModel::Numeric>(0, 2));
    auto trim = std::make_shared<obd::SensorDataModel>(base + 1, "Short term fuel trim", UNIT_PERCENT,
                                                       std::make_shared<obd::SensorValueDataModel>(base + 1, "3.1"),
                                                       std::make_shared<obd::SensorDataModel::Numeric>(-101, 100));
    auto data = std::make_shared<obd::ParameterDataModel>(
        ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK1, "Oxygen Sensor 1 Bank 1",
        std::vector<std::shared_ptr<obd::SensorDataModel>>{voltage, trim});
    const auto parameter = tvn::ParameterModelBuilder::build(data);
    EXPECT_EQ(parameter->pid, ParameterIdentifier::PID_OXYGEN_SENSOR1_BANK1);
    EXPECT_EQ(parameter->name, "Oxygen Sensor 1 Bank 1");
    // Fatal when the count is wrong, because the lines below index the list.
    ASSERT_EQ(parameter->sensors.size(), 2u);
    // Each sensor is formatted with its own unit, volts for the first and percent for the second.
    EXPECT_EQ(parameter->sensors[0]->value->current, "0.45 V");
    EXPECT_EQ(parameter->sensors[1]->uid, base + 1);
    EXPECT_EQ(parameter->sensors[1]->value->current, "3.1 %");
}

TEST(ParameterModelBuilder, SharesTheSensorsItIsGiven)
{
    // The first sensor has neither limits nor value and the second has limits only, so just the
    // second is numeric.
    auto text = std::make_shared<tvn::SensorModel>(30, "Fuel system", UNIT_NONE, nullptr, nullptr);
    auto number = std::make_shared<tvn::SensorModel>(31, "Fuel system 2", UNIT_NONE,
                                                     std::make_shared<tvn::SensorLimits>(0, 1), nullptr);
    // This overload takes finished sensor models in place of library data, so there is nothing to
    // convert.
    const auto parameter =
        tvn::ParameterModelBuilder::build(ParameterIdentifier::PID_FUEL_SYSTEM, "Fuel system", {text, number});
    ASSERT_EQ(parameter->sensors.size(), 2u);
    // Comparing shared pointers compares addresses: the parameter holds the very records passed
    // in, not equal copies.
    EXPECT_EQ(parameter->sensors[0], text);
    EXPECT_EQ(parameter->sensors[1], number);
    // Numeric as soon as one sensor is, wherever it stands.
    EXPECT_TRUE(tvn::IsNumeric(parameter));
    // A lone text sensor does not make a parameter numeric, and neither does an empty list.
    EXPECT_FALSE(tvn::IsNumeric(tvn::ParameterModelBuilder::build(ParameterIdentifier::PID_FUEL_SYSTEM, "x", {text})));
    EXPECT_FALSE(tvn::IsNumeric(tvn::ParameterModelBuilder::build(ParameterIdentifier::PID_FUEL_SYSTEM, "x", {})));
}

TEST(ParameterModelBuilder, EmptyParameterHasNoSensors)
{
    // A parameter without sensors still yields a model, with an empty list, so callers can loop
    // over it without a special case.
    auto data = std::make_shared<obd::ParameterDataModel>(ParameterIdentifier::PID_VEHICLE_SPEED, "Vehicle Speed",
                                                          std::vector<std::shared_ptr<obd::SensorDataModel>>{});
    EXPECT_TRUE(tvn::ParameterModelBuilder::build(data)->sensors.empty());
}
