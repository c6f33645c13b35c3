/*
 * Checks how a plot sample is made from a sensor value: the number at the start of the value text
 * is read and the time is taken from the test clock. Text without a leading number, a number too
 * large for a double and a null value all give 0.
 */
#include "plottestclock.h"
#include "tvn/sensorvaluemodel.h"
#include "ui/plot/plotdatamodel.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>

using torvane::PlotDataModel;

namespace {

std::shared_ptr<tvn::SensorValueModel> valueOf(const std::string& raw)
{
    return std::make_shared<tvn::SensorValueModel>(raw, raw, "", "", "");
}

TEST(PlotDataModel, ReadsTheLeadingNumberOfTheValueText)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5 km/h", 12.5}, {"-40", -40.0}, {"0.75", 0.75}, {"3e2 rpm", 300.0},
        {"km/h 12", 0.0},    {"", 0.0},      {"--", 0.0},    {"1e999", 0.0},
    };
    PlotTestClock clock(QTime(8, 15, 30, 250));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto sample = PlotDataModel::fromValue(valueOf(c.text));
        ASSERT_TRUE(sample);
        EXPECT_DOUBLE_EQ(sample->value, c.value);
        EXPECT_EQ(sample->time, QTime(8, 15, 30, 250));
    }
    EXPECT_DOUBLE_EQ(PlotDataModel::fromValue(nullptr)->value, 0.0);
}

// Numbers as a German locale writes them, without needing one installed.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(PlotDataModel, ReadsAPointWhateverTheProcessLocale)
{
    const std::locale before;
    // The locale takes ownership of the facet. Under it a stream would take the point in 1.5 for a
    // thousands separator.
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const double value = PlotDataModel::fromValue(valueOf("1.5 bar"))->value;
    // Restored before the check, so a failed expectation cannot leave the comma locale to later
    // tests.
    std::locale::global(before);
    EXPECT_DOUBLE_EQ(value, 1.5);
}

} // namespace
