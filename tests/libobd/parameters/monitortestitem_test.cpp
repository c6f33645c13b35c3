/*
 * Feeds raw byte records of single test results to the CAN and the legacy parser and checks the
 * item that comes back: description, number texts, unit, and a status of 0 for within limits, 1
 * for outside and 2 for no result. The tables of full items share expectItem() for the comparison.
 * A record with an unknown scaling gives a null item and log entries, while a truncated one
 * throws. A group holds several parsers and turns them into items in the unit system asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "logcapture.h"
#include "obd/parameters/monitortestitem.h"

using namespace obd;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// The limits are texts after scaling, not raw words. A legacy frame carries a single limit, so the
// other one is expected as an empty string, while a CAN record fills both.
struct Expected {
    int tid;
    std::string description;
    std::string value;
    std::string minimum;
    std::string maximum;
    int status;
    MeasurementUnit unit;
};

void expectItem(const std::shared_ptr<IMonitorTestItem>& item, const Expected& e, const std::string& name)
{
    // A fatal assertion leaves just this helper, so a null item is reported and not dereferenced,
    // and the calling loop still goes on to its next case.
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->testId(), e.tid) << name;
    EXPECT_EQ(item->description(), e.description) << name;
    EXPECT_EQ(item->value(), e.value) << name;
    EXPECT_EQ(item->minimum(), e.minimum) << name;
    EXPECT_EQ(item->maximum(), e.maximum) << name;
    EXPECT_EQ(item->status(), e.status) << name;
    EXPECT_EQ(item->unit(), e.unit) << name;
}

// A CAN record is eight bytes: test id, scaling id, then value, minimum and maximum as 16-bit
// words with the high byte first. The test id picks the description, the scaling id picks the unit
// and the number format.
TEST(MonitorTestItem, CanRecords)
{
    struct Case {
        const char* name;
        Bytes record;
        UnitSystem system;
        Expected expected;
    };
    // Both limits are inclusive: 10 against a maximum of 10 and 3 against a minimum of 3 give
    // status 0, while 11 gives 1. In the imperial case 0x03E8 is 1000 counts; at 0.1 C each, less
    // 40, that is 60 C, shown as 140.0 F. Scaling 0x81 is signed, so 0xFFF6 is -10 and lies below
    // the minimum 0xFFFB, which is -5.
    const Case cases[] = {
        {"misfire counts within limits",
         {0x0B, 0x24, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0A},
         UNIT_SYSTEM_METRIC,
         {0x0B, "Exponential Weighted Moving Average misfire counts for previous driving cycles (calculated)", "5", "0",
          "10", 0, UNIT_COUNTS}},
        {"all words zero: no result",
         {0x01, 0x0B, 0, 0, 0, 0, 0, 0},
         UNIT_SYSTEM_METRIC,
         {0x01, "Rich to lean sensor threshold voltage (constant)", "0.000", "0.000", "0.000", 2, UNIT_VOLT}},
        {"value equal to the maximum passes",
         {0x0C, 0x24, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A},
         UNIT_SYSTEM_METRIC,
         {0x0C, "Misfire counts for last/current driving cycles (calculated)", "10", "0", "10", 0, UNIT_COUNTS}},
        {"value equal to the minimum passes",
         {0x0C, 0x24, 0x00, 0x03, 0x00, 0x03, 0x00, 0x0A},
         UNIT_SYSTEM_METRIC,
         {0x0C, "Misfire counts for last/current driving cycles (calculated)", "3", "3", "10", 0, UNIT_COUNTS}},
        {"one above the maximum fails",
         {0x0C, 0x24, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x0A},
         UNIT_SYSTEM_METRIC,
         {0x0C, "Misfire counts for last/current driving cycles (calculated)", "11", "0", "10", 1, UNIT_COUNTS}},
        {"below the minimum fails",
         {0x05, 0x10, 0x00, 0x02, 0x00, 0x03, 0x00, 0x0A},
         UNIT_SYSTEM_METRIC,
         {0x05, "Rich to lean sensor switch time (calculated)", "0.002", "0.003", "0.010", 1, UNIT_SECOND}},
        {"temperature in imperial: texts in F, judged in C",
         {0x80, 0x16, 0x03, 0xE8, 0x01, 0x90, 0x05, 0xDC},
         UNIT_SYSTEM_IMPERIAL,
         {0x80, "Manufacturer Defined Test", "140.0", "32.0", "230.0", 0, UNIT_FAHRENHEIT}},
        {"signed scaling below a negative minimum fails",
         {0xFF, 0x81, 0xFF, 0xF6, 0xFF, 0xFB, 0x00, 0x05},
         UNIT_SYSTEM_METRIC,
         {0xFF, "ISO/SAE reserved", "-10", "-5", "5", 1, UNIT_NONE}},
        {"reserved TID 0x0D",
         {0x0D, 0x01, 0, 1, 0, 0, 0, 2},
         UNIT_SYSTEM_METRIC,
         {0x0D, "NA", "1", "0", "2", 0, UNIT_NONE}},
        {"reserved TID 0x7F",
         {0x7F, 0x01, 0, 1, 0, 0, 0, 2},
         UNIT_SYSTEM_METRIC,
         {0x7F, "NA", "1", "0", "2", 0, UNIT_NONE}},
        {"TID 0x00",
         {0x00, 0x01, 0, 1, 0, 0, 0, 2},
         UNIT_SYSTEM_METRIC,
         {0x00, "ISO/SAE reserved", "1", "0", "2", 0, UNIT_NONE}},
    };
    for (const Case& c : cases) {
        MonitorTestItemParserCan parser(c.record);
        expectItem(parser.parse(c.system), c.expected, c.name);
    }
}

// A test that has not run reports zero words; an offset scaling must not make
// it look completed (and a real result that scales to zero is a result).
TEST(MonitorTestItem, IncompleteCanTestIsJudgedOnRawWords)
{
    struct Case {
        const char* name;
        Bytes record;
        int status;
    };
    // Scaling 0x16 turns a zero word into -40 C, and 0x39 has its zero percent at 0x8000. The word
    // 0x0190 is 400 counts, so 40 - 40 = 0 C; with all three words equal the value sits on both
    // inclusive limits and passes. One non-zero word, such as a maximum of 1, is enough to make
    // the record a result.
    const Case cases[] = {
        {"zero words, temperature offset", {0x01, 0x16, 0, 0, 0, 0, 0, 0}, 2},
        {"zero words, signed percent offset", {0x01, 0x39, 0, 0, 0, 0, 0, 0}, 2},
        {"zero words, plain scaling", {0x01, 0x24, 0, 0, 0, 0, 0, 0}, 2},
        {"0 C for value and both limits is a result", {0x01, 0x16, 0x01, 0x90, 0x01, 0x90, 0x01, 0x90}, 0},
        {"0 % signed for all three is a result", {0x01, 0x39, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}, 0},
        {"zero value with a non-zero limit is a result", {0x01, 0x24, 0, 0, 0, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        // The unit system must not change the status, although the shown numbers differ: 0 C
        // becomes 32 F.
        for (UnitSystem system : {UNIT_SYSTEM_METRIC, UNIT_SYSTEM_IMPERIAL}) {
            auto item = MonitorTestItemParserCan(c.record).parse(system);
            ASSERT_NE(item, nullptr) << c.name;
            EXPECT_EQ(item->status(), c.status) << c.name << " system " << system;
        }
    }
}

TEST(MonitorTestItem, CanRecordWithUnknownScalingGivesNoItem)
{
    LogCapture log;
    // 0x47 is 71 in decimal, the number in both messages below. The failure is logged at two
    // levels, and the caller gets a null pointer rather than an exception.
    MonitorTestItemParserCan parser({0x01, 0x47, 0, 1, 0, 0, 0, 2});
    EXPECT_EQ(parser.parse(UNIT_SYSTEM_METRIC), nullptr);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), std::vector<std::string>{"Invalid scaling ID: 71"});
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Failed to create unit scaler for scale ID: 71"});
}

// A legacy frame is six bytes here: test id, limit byte, value word and one limit word. The top
// bit of the limit byte marks the limit as a minimum and the low seven bits are the component id,
// so 0x85 is a minimum for component 5 and 0x7F a maximum for component 0x7F.
TEST(MonitorTestItem, LegacyFrames)
{
    struct Case {
        const char* name;
        Bytes record;
        Expected expected;
        uint8_t component;
    };
    // For test id 0x01 a count is 0.005 V, so 0x0064 (100) is 0.500 and 0x00C8 (200) is 1.000. The
    // same two words fail as a minimum and pass as a maximum. Unlike a CAN record, an all-zero
    // frame is judged normally: 0 against a maximum of 0 gives status 0, not 2.
    const Case cases[] = {
        {"minimum limit, below it",
         {0x01, 0x80, 0x00, 0x64, 0x00, 0xC8},
         {0x01, "Rich to lean sensor threshold voltage (constant)", "0.500", "1.000", "", 1, UNIT_VOLT},
         0x00},
        {"maximum limit, below it",
         {0x01, 0x00, 0x00, 0x64, 0x00, 0xC8},
         {0x01, "Rich to lean sensor threshold voltage (constant)", "0.500", "", "1.000", 0, UNIT_VOLT},
         0x00},
        {"maximum limit, equal",
         {0x05, 0x05, 0x00, 0xC8, 0x00, 0xC8},
         {0x05, "Rich to lean sensor switch time (calculated)", "0.800", "", "0.800", 0, UNIT_SECOND},
         0x05},
        {"maximum limit, above",
         {0x70, 0x7F, 0x00, 0xC9, 0x00, 0xC8},
         {0x70, "Manufacturer Defined Test", "201", "", "200", 1, UNIT_COUNTS},
         0x7F},
        {"minimum limit, equal",
         {0x0B, 0x85, 0x01, 0x2C, 0x01, 0x2C},
         {0x0B, "Not applicable", "300", "300", "", 0, UNIT_NONE},
         0x05},
        {"all zero still a result",
         {0x09, 0x00, 0, 0, 0, 0},
         {0x09, "Time between sensor transitions (calculated)", "0.00", "", "0.00", 0, UNIT_SECOND},
         0x00},
    };
    for (const Case& c : cases) {
        MonitorTestItemParserNonCan parser(c.record);
        // Both calls come before parse(), so they must work from the raw record alone. A scaler is
        // expected even for test id 0x0B, whose values stay plain numbers without a unit.
        EXPECT_TRUE(parser.hasScaler()) << c.name;
        EXPECT_EQ(parser.componentId(), c.component) << c.name;
        // The legacy scaling depends on the TID alone.
        expectItem(parser.parse(UNIT_SYSTEM_METRIC), c.expected, c.name);
        expectItem(parser.parse(UNIT_SYSTEM_IMPERIAL), c.expected, c.name);
    }
}

TEST(MonitorTestItem, ShortRecordsThrowOutOfRange)
{
    // The CAN record ends after the value word and the legacy one in the middle of it. Parser
    // construction and call share one expression, so a throw from either step satisfies the check.
    EXPECT_THROW(MonitorTestItemParserCan({0x01, 0x24, 0, 1}).parse(UNIT_SYSTEM_METRIC), std::out_of_range);
    EXPECT_THROW(MonitorTestItemParserNonCan({0x01, 0x80, 0}).parse(UNIT_SYSTEM_METRIC), std::out_of_range);
    // The test id is the first byte and the limit byte the second, so an empty record fails
    // hasScaler() and a single byte fails componentId().
    EXPECT_THROW(MonitorTestItemParserNonCan({}).hasScaler(), std::out_of_range);
    EXPECT_THROW(MonitorTestItemParserNonCan({0x01}).componentId(), std::out_of_range);
}

TEST(MonitorTestItem, GroupParsesInRecordOrderAndSkipsUnscalableRecords)
{
    LogCapture log;
    ObdMonitorTestItem group(0x21, "Catalyst Monitor Bank 1");
    group.addItem(std::make_shared<MonitorTestItemParserCan>(Bytes{0x0C, 0x24, 0, 1, 0, 0, 0, 2}));
    // This record has the unknown scaling. It sits in the middle to show that the group leaves no
    // null entry in its place and still goes on to the record after it.
    group.addItem(std::make_shared<MonitorTestItemParserCan>(Bytes{0x0B, 0x47, 0, 1, 0, 0, 0, 2}));
    group.addItem(std::make_shared<MonitorTestItemParserCan>(Bytes{0x0B, 0x16, 0x03, 0xE8, 0, 0, 0x05, 0xDC}));
    EXPECT_EQ(group.id(), 0x21);
    EXPECT_EQ(group.description(), "Catalyst Monitor Bank 1");
    auto metric = group.items(UNIT_SYSTEM_METRIC);
    // Fatal, because the indexing below needs both items. Index 1 is the third record added, with
    // 0x03E8 as 60.0 C.
    ASSERT_EQ(metric.size(), 2u);
    EXPECT_EQ(metric[0]->testId(), 0x0C);
    EXPECT_EQ(metric[1]->value(), "60.0");
    // Asking the same group again in other units shows that reading the items does not use up the
    // stored parsers.
    auto imperial = group.items(UNIT_SYSTEM_IMPERIAL);
    ASSERT_EQ(imperial.size(), 2u);
    EXPECT_EQ(imperial[1]->value(), "140.0");
    EXPECT_EQ(imperial[1]->unit(), UNIT_FAHRENHEIT);
}

TEST(MonitorTestItem, NackTexts)
{
    struct Case {
        Nack code;
        const char* text;
    };
    // 0x79 and 0x13 lie right next to known codes, and -1 shows that a negative number falls back
    // to the same text.
    const Case cases[] = {
        {0x00, "Acknowledged"},
        {0x10, "General reject"},
        {0x11, "Service not supported"},
        {0x12, "Subfunction not supported"},
        {0x21, "Busy"},
        {0x22, "Conditions not correct"},
        {0x78, "Response pending"},
        {0x79, "Unknown"},
        {0x13, "Unknown"},
        {-1, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NackToString(c.code), c.text) << c.code;
    }
}

} // namespace
