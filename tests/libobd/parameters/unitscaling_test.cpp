/*
 * Checks the scalers that turn a raw 16-bit test value into a number, a text and a unit. A factory
 * picks the scaler by id and unit system: scale gives the number, and toString rounds it and, for
 * imperial scalers, may convert it first. The large tables state the expected rows, and loops over
 * all 256 ids also prove that no other id has one. Further tests cover sign and offset handling,
 * rounding, unknown ids, and the separate scalings and captions chosen by test id. A caller has to
 * pass the result of scale, not the raw value, to toString.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "logcapture.h"
#include "obd/parameters/unitscaling.h"

using namespace obd;
using obd::test::LogCapture;

namespace {

// Digits after the decimal point of a text (0 when it has none).
int decimalsOf(const std::string& text)
{
    // Used on formatted output to find out how many decimals a scaler prints: "0.000" gives 3 and
    // "0" gives 0.
    const auto dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

// The factor is the value of one raw step before any offset. The decimals are listed separately
// because they do not follow from it: 0x3E has a far finer step than its two decimals can show.
struct MetricRow {
    uint8_t id;
    double factor;
    int decimals;
    MeasurementUnit unit;
};

// The unit-and-scaling identifiers as the J1979 tables give them.
const MetricRow METRIC[] = {
    {0x01, 1, 0, UNIT_NONE},
    {0x02, 0.1, 1, UNIT_NONE},
    {0x03, 0.01, 2, UNIT_NONE},
    {0x04, 0.001, 3, UNIT_NONE},
    {0x05, 1.0 / 32768, 7, UNIT_NONE},
    {0x06, 10.0 / 32768, 6, UNIT_NONE},
    {0x07, 0.25, 2, UNIT_RPM},
    {0x08, 0.01, 2, UNIT_KMH},
    {0x09, 1, 0, UNIT_KMH},
    {0x0A, 1.0 / 8192, 6, UNIT_VOLT},
    {0x0B, 0.001, 3, UNIT_VOLT},
    {0x0C, 0.01, 2, UNIT_VOLT},
    {0x0D, 1.0 / 256, 8, UNIT_MILLIAMPERE},
    {0x0E, 0.001, 3, UNIT_AMPERE},
    {0x0F, 0.01, 2, UNIT_AMPERE},
    {0x10, 0.001, 3, UNIT_SECOND},
    {0x11, 0.1, 1, UNIT_SECOND},
    {0x12, 1, 0, UNIT_SECOND},
    {0x13, 0.001, 3, UNIT_OHM},
    {0x14, 0.001, 3, UNIT_KILOOHM},
    {0x15, 1, 0, UNIT_KILOOHM},
    {0x16, 0.1, 1, UNIT_CELSIUS},
    {0x17, 0.01, 2, UNIT_KPA},
    {0x18, 0.0117, 4, UNIT_KPA},
    {0x19, 0.079, 3, UNIT_KPA},
    {0x1A, 1, 0, UNIT_KPA},
    {0x1B, 10, 0, UNIT_KPA},
    {0x1C, 0.01, 2, UNIT_DEGREE},
    {0x1D, 0.5, 1, UNIT_DEGREE},
    {0x1E, 1.0 / 32768, 7, UNIT_LAMBDA},
    {0x1F, 0.05, 2, UNIT_AIR_FUEL_RATIO},
    {0x20, 1.0 / 256, 7, UNIT_NONE},
    {0x21, 0.001, 3, UNIT_HZ},
    {0x22, 1, 0, UNIT_HZ},
    {0x23, 0.001, 3, UNIT_MHZ},
    {0x24, 1, 0, UNIT_COUNTS},
    {0x25, 1, 0, UNIT_KM},
    {0x26, 0.0001, 4, UNIT_VOLT_PER_MS},
    {0x27, 0.01, 2, UNIT_GRAM_PER_SECOND},
    {0x28, 1, 0, UNIT_GRAM_PER_SECOND},
    {0x29, 0.00025, 4, UNIT_KPA_PER_SECOND},
    {0x2A, 0.001, 3, UNIT_KG_PER_HOUR},
    {0x2B, 1, 0, UNIT_SWITCHES},
    {0x2C, 0.01, 2, UNIT_GRAM_PER_CYLINDER},
    {0x2D, 0.01, 2, UNIT_MG_PER_STROKE},
    {0x2E, 0, 0, UNIT_NONE},
    {0x2F, 0.01, 2, UNIT_PERCENT},
    {0x30, 100.0 / 65535, 6, UNIT_PERCENT},
    {0x31, 0.001, 3, UNIT_LITRE},
    {0x32, 25.4 / 32768, 7, UNIT_MM},
    {0x33, 1.0 / 4096, 8, UNIT_LAMBDA},
    {0x34, 1, 0, UNIT_MINUTE},
    {0x35, 0.01, 2, UNIT_SECOND},
    {0x36, 0.01, 2, UNIT_GRAM},
    {0x37, 0.1, 1, UNIT_GRAM},
    {0x38, 1, 0, UNIT_GRAM},
    {0x39, 0.01, 2, UNIT_PERCENT},
    {0x3A, 0.001, 3, UNIT_GRAM},
    {0x3B, 0.0001, 4, UNIT_GRAM},
    {0x3C, 0.1, 1, UNIT_MICROSECOND},
    {0x3D, 0.01, 2, UNIT_MILLIAMPERE},
    {0x3E, 0.00006103516, 2, UNIT_MM2},
    {0x3F, 0.01, 2, UNIT_LITRE},
    {0x40, 1, 0, UNIT_PPM},
    {0x41, 0.01, 2, UNIT_MICROAMPERE},
    {0x42, 0.1, 1, UNIT_KJ},
    {0x43, 1.0 / 4096, 6, UNIT_GRAM_PER_KWH},
    {0x44, 1, 0, UNIT_MICROSECOND_PER_CM},
    {0x45, 0.1, 2, UNIT_PERCENT},
    {0x46, 0.00005, 2, UNIT_PERCENT},
    {0x81, 1, 0, UNIT_NONE},
    {0x82, 0.1, 1, UNIT_NONE},
    {0x83, 0.01, 2, UNIT_NONE},
    {0x84, 0.001, 3, UNIT_NONE},
    {0x85, 1.0 / 32768, 7, UNIT_NONE},
    {0x86, 10.0 / 32768, 6, UNIT_NONE},
    {0x87, 1, 0, UNIT_PPM},
    {0x8A, 1.0 / 8192, 6, UNIT_VOLT},
    {0x8B, 0.001, 3, UNIT_VOLT},
    {0x8C, 0.01, 2, UNIT_VOLT},
    {0x8D, 1.0 / 256, 8, UNIT_MILLIAMPERE},
    {0x8E, 0.001, 3, UNIT_AMPERE},
    {0x8F, 1, 0, UNIT_MICROSECOND},
    {0x90, 0.001, 3, UNIT_SECOND},
    {0x91, 0.1, 1, UNIT_SECOND},
    {0x92, 0.1, 1, UNIT_NM},
    {0x93, 10, 1, UNIT_RPM},
    {0x96, 0.1, 1, UNIT_CELSIUS},
    {0x97, 0.01, 2, UNIT_CELSIUS_PER_SECOND},
    {0x98, 1, 0, UNIT_MG_PER_STROKE},
    {0x99, 0.1, 1, UNIT_KPA},
    {0x9C, 0.01, 2, UNIT_DEGREE},
    {0x9D, 0.5, 1, UNIT_DEGREE},
    {0xA8, 1, 0, UNIT_GRAM_PER_SECOND},
    {0xA9, 0.25, 2, UNIT_PA_PER_SECOND},
    {0xAA, 10, 0, UNIT_GRAM_PER_SECOND},
    {0xAB, 0.01, 2, UNIT_GRAM_PER_SECOND},
    {0xAD, 0.01, 2, UNIT_MG_PER_STROKE},
    {0xAE, 0.1, 1, UNIT_MG_PER_STROKE},
    {0xAF, 0.01, 2, UNIT_PERCENT},
    {0xB0, 100.0 / 32768, 6, UNIT_PERCENT},
    {0xB1, 2, 0, UNIT_MV_PER_SECOND},
    {0xB2, 0.05, 6, UNIT_LITRE_PER_HOUR},
    {0xB3, 1.0 / 64, 6, UNIT_CELSIUS_PER_KG_PER_SECOND},
    {0xFA, 20, 0, UNIT_KPA},
    {0xFB, 10, 0, UNIT_KPA},
    {0xFC, 0.01, 2, UNIT_KPA},
    {0xFD, 0.001, 3, UNIT_KPA},
    {0xFE, 0.25, 2, UNIT_PA},
};

TEST(UnitScaling, MetricTableHasEveryRowAndNoOther)
{
    // Guards the table itself: a row lost here would otherwise only show as a scaler that is not
    // expected for its id.
    ASSERT_EQ(std::size(METRIC), 109u);
    std::map<int, const MetricRow*> rows;
    for (const MetricRow& row : METRIC) {
        rows[row.id] = &row;
    }
    LogCapture log;
    for (int id = 0; id < 256; ++id) {
        auto scaler = UnitScalingFactory::createMetric(static_cast<uint8_t>(id));
        auto it = rows.find(id);
        if (it == rows.end()) {
            // Unlike create, createMetric returns null for an unknown id without logging, as the
            // last check of this test confirms.
            EXPECT_EQ(scaler, nullptr) << "id " << id;
            continue;
        }
        ASSERT_NE(scaler, nullptr) << "id " << id;
        const MetricRow& row = *it->second;
        EXPECT_EQ(scaler->unit(), row.unit) << "id " << id;
        if (id == 0x2E) {
            continue; // true/false, checked below
        }
        // The value 0 prints without rounding effects, so its text shows nothing but the number of
        // decimals.
        EXPECT_EQ(decimalsOf(scaler->toString(0.0)), row.decimals) << "id " << id;
        // Two ids have an offset. The one of 0x39 is held as a float, so the expected value goes
        // through the same float to get -327.67999267578125 rather than -327.68.
        const double offset = id == 0x16 ? -40.0 : id == 0x39 ? static_cast<double>(-327.68f) : 0.0;
        // Raw 1 and raw 0 together fix both step and offset: 0x16 gives 0.1 - 40 = -39.9 and then
        // -40.
        EXPECT_DOUBLE_EQ(scaler->scale(1), row.factor + offset) << "id " << id;
        EXPECT_DOUBLE_EQ(scaler->scale(0), offset) << "id " << id;
    }
    EXPECT_TRUE(log.entries().empty()) << "createMetric logs nothing";
}

// The factor is what scale applies, not the conversion to the imperial unit, which shows only in
// the text. The large sample value makes many digits of that conversion visible and fixes the
// number of decimals as well.
struct ImperialRow {
    uint8_t id;
    double factor;
    MeasurementUnit unit;
    const char* billion; // the text of the metric value 1e9
};

// Three factors differ from the metric rows. 0xA9 and 0xFE use 0.00025 instead of 0.25, so their
// text conversion starts from kPa rather than Pa. 0x32 scales straight to inches with 0.0000305,
// so its text leaves the value as it is. Temperatures convert with 1.8 and 32, but the rate 0x97
// with 1.8 alone.
const ImperialRow IMPERIAL[] = {
    {0x08, 0.01, UNIT_MPH, "621370000.00"},
    {0x09, 1, UNIT_MPH, "621370000"},
    {0x16, 0.1, UNIT_FAHRENHEIT, "1800000032.0"},
    {0x17, 0.01, UNIT_PSI, "145037700.0"},
    {0x18, 0.0117, UNIT_PSI, "145037700.0"},
    {0x19, 0.079, UNIT_PSI, "145037700.0"},
    {0x1A, 1, UNIT_PSI, "145037700.0"},
    {0x1B, 10, UNIT_PSI, "145037700.0"},
    {0x25, 1, UNIT_MILES, "621370000"},
    {0x27, 0.01, UNIT_LB_PER_SECOND, "2204622.620"},
    {0x28, 1, UNIT_LB_PER_SECOND, "2204622.62"},
    {0x29, 0.00025, UNIT_INH2O_PER_SECOND, "4014630920.930"},
    {0x32, 0.0000305, UNIT_INCH, "1000000000.000"},
    {0x36, 0.01, UNIT_LBS, "2204622.622"},
    {0x37, 0.1, UNIT_LBS, "2204622.622"},
    {0x38, 1, UNIT_LBS, "2204622.62"},
    {0x3A, 0.001, UNIT_LBS, "2204622.6219"},
    {0x3B, 0.0001, UNIT_LBS, "2204622.62185"},
    {0x42, 0.1, UNIT_BTU, "947816987.9"},
    {0x92, 0.1, UNIT_LBF_FT, "737562149.28"},
    {0x96, 0.1, UNIT_FAHRENHEIT, "1800000032.0"},
    {0x97, 0.01, UNIT_FAHRENHEIT_PER_SECOND, "1800000000.00"},
    {0x99, 0.1, UNIT_PSI, "145037700.00"},
    {0xAA, 10, UNIT_LB_PER_SECOND, "2204622.62"},
    {0xAB, 0.01, UNIT_LB_PER_SECOND, "2204622.62"},
    {0xA8, 1, UNIT_LB_PER_SECOND, "2204622.62"},
    {0xA9, 0.00025, UNIT_INH2O_PER_SECOND, "4014630920.930"},
    {0xFA, 20, UNIT_PSI, "145037700.0"},
    {0xFB, 10, UNIT_PSI, "145037700.0"},
    {0xFE, 0.00025, UNIT_INH2O, "4014630920.930"},
};

TEST(UnitScaling, ImperialRowsScaleMetricAndConvertOnlyTheText)
{
    std::map<int, const ImperialRow*> rows;
    for (const ImperialRow& row : IMPERIAL) {
        rows[row.id] = &row;
    }
    for (int id = 0; id < 256; ++id) {
        auto imperial = UnitScalingFactory::create(static_cast<uint8_t>(id), UNIT_SYSTEM_IMPERIAL);
        auto metric = UnitScalingFactory::createMetric(static_cast<uint8_t>(id));
        auto it = rows.find(id);
        if (it == rows.end()) {
            // Falls back to the metric row (or to none).
            ASSERT_EQ(imperial == nullptr, metric == nullptr) << "id " << id;
            if (imperial) {
                EXPECT_EQ(imperial->unit(), metric->unit()) << "id " << id;
                // Comparing the text of a scaled sample covers factor, offset and decimals in one
                // step.
                EXPECT_EQ(imperial->toString(imperial->scale(1234)), metric->toString(metric->scale(1234)))
                    << "id " << id;
            }
            continue;
        }
        ASSERT_NE(imperial, nullptr) << "id " << id;
        const ImperialRow& row = *it->second;
        EXPECT_EQ(imperial->unit(), row.unit) << "id " << id;
        // The offset belongs to the scaled value, which is still in Celsius, so it is -40 here
        // too. The other metric id with an offset, 0x39, has no imperial row.
        const double offset = id == 0x16 ? -40.0 : 0.0;
        EXPECT_DOUBLE_EQ(imperial->scale(1), row.factor + offset) << "id " << id;
        EXPECT_EQ(imperial->toString(1e9), row.billion) << "id " << id;
    }
}

TEST(UnitScaling, EdgeCases)
{
    struct Case {
        const char* name;
        uint8_t id;
        UnitSystem system;
        unsigned raw;
        double value;
        const char* text;
        MeasurementUnit unit;
    };
    // In the converting rows, raw 1000 scales to 1000 * 0.1 - 40 = 60, and the text is 60 * 1.8 +
    // 32 = 140.0. Raw 0xFF9C is -100 as a signed word, so it scales to -10 and prints as 14.0. At
    // -40 both temperature scales agree, so that text is the same in either system. Raw 32768 of
    // id 0x39 leaves about 0.0000073, because the float offset is not exactly 327.68.
    const Case cases[] = {
        {"signed id reads two's complement", 0x81, UNIT_SYSTEM_METRIC, 0xFFFF, -1, "-1", UNIT_NONE},
        {"unsigned id reads the word as is", 0x01, UNIT_SYSTEM_METRIC, 0xFFFF, 65535, "65535", UNIT_NONE},
        {"only the low 16 bits count", 0x01, UNIT_SYSTEM_METRIC, 0x10005, 5, "5", UNIT_NONE},
        {"temperature offset metric", 0x16, UNIT_SYSTEM_METRIC, 0, -40, "-40.0", UNIT_CELSIUS},
        {"temperature offset imperial", 0x16, UNIT_SYSTEM_IMPERIAL, 0, -40, "-40.0", UNIT_FAHRENHEIT},
        {"imperial text converts, value stays", 0x16, UNIT_SYSTEM_IMPERIAL, 1000, 60, "140.0", UNIT_FAHRENHEIT},
        {"signed percent offset", 0x39, UNIT_SYSTEM_METRIC, 32768, 327.68 - 327.67999267578125, "0.00", UNIT_PERCENT},
        {"imperial without a row uses metric", 0x07, UNIT_SYSTEM_IMPERIAL, 4000, 1000, "1000.00", UNIT_RPM},
        {"signed imperial temperature", 0x96, UNIT_SYSTEM_IMPERIAL, 0xFF9C, -10, "14.0", UNIT_FAHRENHEIT},
    };
    for (const Case& c : cases) {
        auto scaler = UnitScalingFactory::create(c.id, c.system);
        ASSERT_NE(scaler, nullptr) << c.name;
        // A tolerance is needed since factors such as 0.1 have no exact binary form.
        EXPECT_NEAR(scaler->scale(c.raw), c.value, 1e-9) << c.name;
        EXPECT_EQ(scaler->toString(scaler->scale(c.raw)), c.text) << c.name;
        EXPECT_EQ(scaler->unit(), c.unit) << c.name;
    }
}

TEST(UnitScaling, LinearTextRoundsHalfUpAndHonoursDecimals)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Halves go up towards positive infinity, not away from zero: 12.5 becomes 13 but -12.5
    // becomes -12, and -0.15 becomes -0.1. A change to the usual symmetric rounding would alter
    // the negative texts.
    const Case cases[] = {
        {-0.15, 1, "-0.1"}, {0.25, 2, "0.25"}, {1, 0, "1"}, {12.3456, 2, "12.35"}, {12.5, 0, "13"}, {-12.5, 0, "-12"},
    };
    for (const Case& c : cases) {
        LinearScaling scaler(0x01, 1, c.decimals, UNIT_NONE, nullptr);
        EXPECT_EQ(scaler.toString(c.value), c.text) << c.value << " with " << c.decimals;
    }
}

TEST(UnitScaling, BoolScalingTexts)
{
    auto scaler = UnitScalingFactory::create(0x2E, UNIT_SYSTEM_METRIC);
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->toString(scaler->scale(0)), "false");
    EXPECT_EQ(scaler->toString(scaler->scale(1)), "true");
    EXPECT_EQ(scaler->toString(scaler->scale(0xFFFF)), "true");
    // NaN compares unequal to zero, so it counts as true like any other value that is not zero.
    EXPECT_EQ(scaler->toString(std::nan("")), "true");
    EXPECT_EQ(scaler->unit(), UNIT_NONE);
}

TEST(UnitScaling, UnknownIdOrUnitSystemGivesNullAndOneFatalLine)
{
    // The system is an int so that a row can hold a value other than the two named unit systems.
    struct Case {
        uint8_t id;
        int system;
        const char* line;
    };
    // 0x47 comes right after the last id of the first block and prints as 71. In the final row the
    // id is known and only the unit system is not, yet the line still names the id.
    const Case cases[] = {
        {0x47, UNIT_SYSTEM_METRIC, "Invalid scaling ID: 71"},
        {0x47, UNIT_SYSTEM_IMPERIAL, "Invalid scaling ID: 71"},
        {0x00, UNIT_SYSTEM_METRIC, "Invalid scaling ID: 0"},
        {0xFF, UNIT_SYSTEM_IMPERIAL, "Invalid scaling ID: 255"},
        {0x01, 2, "Invalid scaling ID: 1"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(UnitScalingFactory::create(c.id, static_cast<UnitSystem>(c.system)), nullptr) << c.line;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), std::vector<std::string>{c.line});
        // The total shows that the fatal line is the only one, at whatever level.
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

TEST(UnitScaling, TidScalingRanges)
{
    // The factor is a float because the scaler's step is one too. Widened to double, 0.005f is not
    // the same number as 0.005, and the test below compares exactly.
    struct Range {
        int first;
        int last;
        float factor; // 0: a DummyScaling
        int decimals;
        MeasurementUnit unit;
    };
    // The ranges do not overlap, so at most one can match. Left without a range are 0x00, 0x0B to
    // 0x20, 0x40, 0x60 and everything from 0x80 up.
    const Range ranges[] = {
        {0x01, 0x04, 0.005f, 3, UNIT_VOLT},  {0x05, 0x06, 0.004f, 3, UNIT_SECOND}, {0x07, 0x08, 0.005f, 3, UNIT_VOLT},
        {0x09, 0x0A, 0.04f, 2, UNIT_SECOND}, {0x21, 0x2F, 0.004f, 3, UNIT_SECOND}, {0x30, 0x3F, 0.04f, 2, UNIT_SECOND},
        {0x41, 0x4F, 0.005f, 3, UNIT_VOLT},  {0x50, 0x5F, 0.05f, 2, UNIT_VOLT},    {0x61, 0x6F, 0.1f, 1, UNIT_HZ},
        {0x70, 0x7F, 1.0f, 0, UNIT_COUNTS},
    };
    for (int tid = 0; tid < 256; ++tid) {
        const Range* range = nullptr;
        for (const Range& r : ranges) {
            if (tid >= r.first && tid <= r.last) {
                range = &r;
            }
        }
        auto scaler = CreateTidScaling(static_cast<uint8_t>(tid));
        ASSERT_NE(scaler, nullptr) << "tid " << tid;
        if (range == nullptr) {
            // A test id outside the ranges still gets an object and never null, so the type is
            // what tells the fallback apart.
            EXPECT_NE(dynamic_cast<DummyScaling*>(scaler.get()), nullptr) << "tid " << tid;
            EXPECT_EQ(scaler->unit(), UNIT_NONE);
            // 300 does not fit into one byte, so this also shows that the fallback keeps more than
            // eight bits.
            EXPECT_EQ(scaler->toString(scaler->scale(300)), "300") << "tid " << tid;
            continue;
        }
        EXPECT_EQ(scaler->unit(), range->unit) << "tid " << tid;
        EXPECT_EQ(scaler->scale(1), static_cast<double>(range->factor)) << "tid " << tid;
        EXPECT_EQ(decimalsOf(scaler->toString(0)), range->decimals) << "tid " << tid;
    }
    // 255 * 0.005f is slightly below 1.275, which is why the number is compared with the same
    // float product, while the text rounds to three decimals.
    EXPECT_EQ(CreateTidScaling(0x01)->scale(0x00FF), 255 * static_cast<double>(0.005f));
    EXPECT_EQ(CreateTidScaling(0x01)->toString(CreateTidScaling(0x01)->scale(0x00FF)), "1.275");
}

// The fraction is cut off, not rounded, and the rest wraps at 65536: 65536 becomes 0 and -1
// becomes 65535. In C++ a bare cast of a double outside the target's range, or of NaN, is
// undefined, so such a cast would not guarantee these texts.
TEST(UnitScaling, DummyScalingTruncatesToSixteenBits)
{
    DummyScaling scaler;
    EXPECT_EQ(scaler.toString(65535.9), "65535");
    EXPECT_EQ(scaler.toString(65536), "0");
    EXPECT_EQ(scaler.toString(-1), "65535");
    EXPECT_EQ(scaler.toString(std::nan("")), "0");
}

TEST(UnitScaling, TidCaptions)
{
    // Holds the single captions; the two long runs with one shared text are handled in the loop.
    // 0xFF is listed here because the manufacturer run ends at 0xFE.
    const std::map<int, std::string> table = {
        {0x01, "Rich to lean sensor threshold voltage (constant)"},
        {0x02, "Lean to rich sensor threshold voltage (constant)"},
        {0x03, "Low sensor voltage for switch time calculation (constant)"},
        {0x04, "High sensor voltage for switch time calculation (constant)"},
        {0x05, "Rich to lean sensor switch time (calculated)"},
        {0x06, "Lean to rich sensor switch time (calculated)"},
        {0x07, "Minimum sensor voltage for test cycle (calculated)"},
        {0x08, "Maximum sensor voltage for test cycle (calculated)"},
        {0x09, "Time between sensor transitions (calculated)"},
        {0x0A, "Sensor period (calculated)"},
        {0x0B, "Not applicable"},
        {0x0C, "Not applicable"},
        {0xFF, "ISO/SAE reserved"},
    };
    for (int tid = 0; tid < 256; ++tid) {
        std::string expected;
        if (tid >= 0x0D && tid <= 0x1F) {
            expected = "ISO/SAE reserved";
        } else if (tid >= 0x21 && tid <= 0xFE) {
            expected = "Manufacturer Defined Test";
        } else if (auto it = table.find(tid); it != table.end()) {
            expected = it->second;
        } else {
            // Only 0x00 and 0x20 get here, as they lie outside both runs and have no entry in the
            // table.
            expected = "NA";
        }
        // Caption and scaling cover different ids: 0x80 to 0xFE have the manufacturer caption here
        // but only the fallback scaling.
        EXPECT_EQ(TidToString(static_cast<uint8_t>(tid)), expected) << "tid " << tid;
    }
}

TEST(UnitScaling, FormatFixed)
{
    EXPECT_EQ(FormatFixed(1234.5, 1), "1234.5");
    EXPECT_EQ(FormatFixed(0, 2), "0.00");
    // An exact half goes to the even digit here, so 2.5 gives "2". This differs from the text of
    // LinearScaling, where 12.5 gives "13", so one cannot simply replace the other.
    EXPECT_EQ(FormatFixed(2.5, 0), "2");
    EXPECT_EQ(FormatFixed(0.7, 1), "0.7");
}

} // namespace
