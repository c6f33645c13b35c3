/*
 * Checks how a monitor test query builds its request, splits an answer into groups of items and
 * keeps those groups per ECU. The bytes arrive either through update() with a scripted fake proxy
 * or directly through setResponseData(), and getItems() then returns what was stored for the ECU.
 * The ECU's transport protocol decides how the bytes are read, so it is set before an answer is
 * handed over. On CAN one answer gives one group named after the monitor; on the older protocols
 * each frame gives a group named after its component.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/monitortestresult.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an ECU whose answers are read as CAN records. The default id 0x7E8 is 2024 in decimal,
// which is how it appears in the expected log text.
std::shared_ptr<FakeEcu> canEcu(EcuId id = 0x7E8)
{
    auto ecu = std::make_shared<FakeEcu>(id);
    ecu->setTransportProtocol(TP_CAN_11BIT);
    return ecu;
}

// Counterpart of canEcu() for answers made of legacy frames. The protocol is a parameter because
// the frame table runs the query over several of them.
std::shared_ptr<FakeEcu> legacyEcu(TransportProtocol protocol = TP_ISO_9141, EcuId id = 0x10)
{
    auto ecu = std::make_shared<FakeEcu>(id);
    ecu->setTransportProtocol(protocol);
    return ecu;
}

TEST(MonitorTestResult, RequestThroughTheProxyAndOneCanRecord)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto ecu = canEcu();
    proxy->addEcu(ecu);
    // The answer starts with 0x46, the request's 0x06 plus 0x40, followed by the monitor id and
    // the eight-byte test record.
    proxy->script({0x06, 0x01}, {{0x7E8, {0x46, 0x01, 0x01, 0x0A, 0x00, 0x7D, 0x00, 0x64, 0x00, 0x96}}});
    MonitorTestResult query(0x01);
    EXPECT_EQ(query.getRequestData(), (Bytes{0x06, 0x01}));
    EXPECT_EQ(query.timeout(), 1500u);
    ASSERT_EQ(query.update(proxy), TR_SUCCESS);
    // One exchange means a single request was sent, and its recorded timeout shows that update()
    // hands the query's own timeout to the proxy.
    ASSERT_EQ(proxy->exchanges().size(), 1u);
    EXPECT_EQ(proxy->exchanges()[0].timeoutMs, 1500u);

    auto groups = query.getItems(*ecu);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->id(), 1);
    EXPECT_EQ(groups[0]->description(), "Exhaust Gas Sensor Monitor Bank 1 - Sensor 1");
    auto items = groups[0]->items(UNIT_SYSTEM_METRIC);
    ASSERT_EQ(items.size(), 1u);
    // Record {01 0A 00 7D 00 64 00 96}: TID 1, 1/8192 V per count.
    EXPECT_EQ(items[0]->testId(), 1);
    // 0x007D is 125, and 125 / 8192 rounds to 0.015259. The limits 0x0064 and 0x0096 are 100 and
    // 150 counts, so the value lies between them and the status is 0.
    EXPECT_EQ(items[0]->value(), "0.015259");
    EXPECT_EQ(items[0]->minimum(), "0.012207");
    EXPECT_EQ(items[0]->maximum(), "0.018311");
    EXPECT_EQ(items[0]->status(), 0);
    EXPECT_EQ(items[0]->unit(), UNIT_VOLT);
}

// Each record of a CAN answer takes nine bytes because it repeats the monitor id, so a complete
// answer has 1 + 9 * n bytes with n at least 1: 10 for one record, 19 for two, 46 for five.
TEST(MonitorTestResult, CanAnswers)
{
    struct Case {
        const char* name;
        Bytes answer;
        bool accepted;
        std::size_t records; // records of the stored group
        // Kept apart from accepted, because a refused answer can still leave a group behind.
        bool stored;
        std::vector<std::string> fatal;
    };
    const Bytes record1 = {0x01, 0x01, 0x0A, 0x00, 0x7D, 0x00, 0x64, 0x00, 0x96};
    // Writes the service byte once and then the records, which bring their own leading monitor id.
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out = {0x46};
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    const Bytes foreign = {0x02, 0x01, 0x0A, 0x00, 0x7D, 0x00, 0x64, 0x00, 0x96};
    // One whole record makes 10 bytes; without the last one 9 remain, the count expected in the
    // log.
    Bytes shortRecord = join({record1});
    shortRecord.pop_back();
    // In the last case the first record is stored, then monitor id 2 turns up in a query for 1 and
    // the walk ends there. The answer is refused, yet one record stays, and the matching third
    // record is not reached.
    const Case cases[] = {
        {"two records", join({record1, record1}), true, 2, true, {}},
        {"multi-frame, five records", join({record1, record1, record1, record1, record1}), true, 5, true, {}},
        {"no record", {0x46, 0x01}, false, 0, false, {"Invalid number of data bytes: 2"}},
        {"record one byte short", shortRecord, false, 0, false, {"Invalid number of data bytes: 9"}},
        {"foreign MID stops the walk", join({record1, foreign, record1}), false, 1, true, {"Invalid MID: 2 vs 1"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto ecu = canEcu();
        // A fresh query for each case, since groups stored by an earlier case under the same ECU
        // id would hide a case that stores nothing.
        MonitorTestResult query(0x01);
        EXPECT_EQ(query.setResponseData(ecu, c.answer), c.accepted) << c.name;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), c.fatal) << c.name;
        // Drops the messages of setResponseData(), so that the next check sees just what
        // getItems() logs.
        log.clear();
        auto groups = query.getItems(*ecu);
        // An ECU without stored results gives an empty list and an error entry with its id, not an
        // exception.
        if (!c.stored) {
            EXPECT_TRUE(groups.empty()) << c.name;
            EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"invalid ECU id 2024"}) << c.name;
            continue;
        }
        ASSERT_EQ(groups.size(), 1u) << c.name;
        EXPECT_EQ(groups[0]->items(UNIT_SYSTEM_METRIC).size(), c.records) << c.name;
    }
}

// Goes through all 256 monitor ids and works out the expected caption from three sources: the
// manufacturer range, the table, and one fixed text for the gaps.
TEST(MonitorTestResult, CanMonitorCaptions)
{
    // The caption table as J1979 names the monitors; absent ids are reserved.
    const std::map<int, std::string> table = {
        {0x00, "OBD Monitor IDs supported ($01 - $20)"},
        {0x01, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 1"},
        {0x02, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 2"},
        {0x03, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 3"},
        {0x04, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 4"},
        {0x05, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 1"},
        {0x06, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 2"},
        {0x07, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 3"},
        {0x08, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 4"},
        {0x09, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 1"},
        {0x0A, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 2"},
        {0x0B, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 3"},
        {0x0C, "Exhaust Gas Sensor Monitor Bank 3 - Sensor 4"},
        {0x0D, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 1"},
        {0x0E, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 2"},
        {0x0F, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 3"},
        {0x10, "Exhaust Gas Sensor Monitor Bank 4 - Sensor 4"},
        {0x11, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 5"},
        {0x12, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 5"},
        {0x13, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 6"},
        {0x14, "Exhaust Gas Sensor Monitor Bank 2 - Sensor 6"},
        {0x20, "OBD Monitor IDs supported ($21 - $40)"},
        {0x21, "Catalyst Monitor Bank 1"},
        {0x22, "Catalyst Monitor Bank 2"},
        {0x23, "Catalyst Monitor Bank 3"},
        {0x24, "Catalyst Monitor Bank 4"},
        {0x31, "EGR Monitor Bank 1"},
        {0x32, "EGR Monitor Bank 2"},
        {0x33, "EGR Monitor Bank 3"},
        {0x34, "EGR Monitor Bank 4"},
        {0x35, "VVT Monitor Bank 1"},
        {0x36, "VVT Monitor Bank 2"},
        {0x37, "VVT Monitor Bank 3"},
        {0x38, "VVT Monitor Bank 4"},
        {0x39, "EVAP Monitor (Cap Off / 0.150\u201D)"},
        {0x3A, "EVAP Monitor (0.090\u201C)"},
        {0x3B, "EVAP Monitor (0.040\u201D)"},
        {0x3C, "EVAP Monitor (0.020\u201C)"},
        {0x3D, "Purge Flow Monitor"},
        {0x3E, "Crankcase Monitor"},
        {0x40, "OBD Monitor IDs supported ($41 - $60)"},
        {0x41, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 1"},
        {0x42, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 2"},
        {0x43, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 3"},
        {0x44, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 4"},
        {0x45, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 1"},
        {0x46, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 2"},
        {0x47, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 3"},
        {0x48, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 4"},
        {0x49, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 1"},
        {0x4A, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 2"},
        {0x4B, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 3"},
        {0x4C, "Exhaust Gas Sensor Heater Monitor Bank 3 - Sensor 4"},
        {0x4D, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 1"},
        {0x4E, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 2"},
        {0x4F, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 3"},
        {0x50, "Exhaust Gas Sensor Heater Monitor Bank 4 - Sensor 4"},
        {0x51, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 5"},
        {0x52, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 5"},
        {0x53, "Exhaust Gas Sensor Heater Monitor Bank 1 - Sensor 6"},
        {0x54, "Exhaust Gas Sensor Heater Monitor Bank 2 - Sensor 6"},
        {0x60, "OBD Monitor IDs supported ($61 - $80)"},
        {0x61, "Heated Catalyst Monitor Bank 1"},
        {0x62, "Heated Catalyst Monitor Bank 2"},
        {0x63, "Heated Catalyst Monitor Bank 3"},
        {0x64, "Heated Catalyst Monitor Bank 4"},
        {0x71, "Secondary Air Monitor 1"},
        {0x72, "Secondary Air Monitor 2"},
        {0x73, "Secondary Air Monitor 3"},
        {0x74, "Secondary Air Monitor 4"},
        {0x80, "OBD Monitor IDs supported ($81 - $A0)"},
        {0x81, "Fuel System Monitor Bank 1"},
        {0x82, "Fuel System Monitor Bank 2"},
        {0x83, "Fuel System Monitor Bank 3"},
        {0x84, "Fuel System Monitor Bank 4"},
        {0x85, "Boost Pressure Control Monitor Bank 1"},
        {0x86, "Boost Pressure Control Monitor Bank 2"},
        {0x90, "NOx Adsorber Monitor Bank 1"},
        {0x91, "NOx Adsorber Monitor Bank 2"},
        {0x98, "NOx/SCR Catalyst Monitor Bank 1"},
        {0x99, "NOx/SCR Catalyst Monitor Bank 2"},
        {0xA0, "OBD Monitor IDs supported ($A1 - $C0)"},
        {0xA1, "Misfire Monitor General Data"},
        {0xA2, "Misfire Cylinder 1 Data"},
        {0xA3, "Misfire Cylinder 2 Data"},
        {0xA4, "Misfire Cylinder 3 Data"},
        {0xA5, "Misfire Cylinder 4 Data"},
        {0xA6, "Misfire Cylinder 5 Data"},
        {0xA7, "Misfire Cylinder 6 Data"},
        {0xA8, "Misfire Cylinder 7 Data"},
        {0xA9, "Misfire Cylinder 8 Data"},
        {0xAA, "Misfire Cylinder 9 Data"},
        {0xAB, "Misfire Cylinder 10 Data"},
        {0xAC, "Misfire Cylinder 11 Data"},
        {0xAD, "Misfire Cylinder 12 Data"},
        {0xAE, "Misfire Cylinder 13 Data"},
        {0xAF, "Misfire Cylinder 14 Data"},
        {0xB0, "Misfire Cylinder 15 Data"},
        {0xB1, "Misfire Cylinder 16 Data"},
        {0xB2, "PM Filter Monitor Bank 1"},
        {0xB3, "PM Filter Monitor Bank 2"},
        {0xC0, "OBD Monitor IDs supported ($C1 - $E0)"},
        {0xE0, "OBD Monitor IDs supported ($E1 - $FF)"},
    };
    // A map silently ignores a repeated key, so this count catches an id entered twice as well as
    // a lost row. It has to change along with the table.
    ASSERT_EQ(table.size(), 103u);
    static const char* HEX = "0123456789ABCDEF";
    // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would
    // not end.
    for (int mid = 0; mid < 256; ++mid) {
        std::string expected;
        // The manufacturer range starts at 0xE1, as 0xE0 is still a table entry. The caption ends
        // in two upper-case hex digits: for 0xE1 the high nibble 14 gives E and the low nibble
        // gives 1, hence $E1.
        if (mid > 0xE0) {
            expected = std::string("Vehicle manufacturer defined monitor $") + HEX[mid >> 4] + HEX[mid & 15];
        } else if (auto it = table.find(mid); it != table.end()) {
            expected = it->second;
        } else {
            // Gaps such as 0x15 must still give a group with a caption; an unnamed id is no reason
            // to refuse the answer.
            expected = "ISO/SAE reserved";
        }
        auto ecu = canEcu();
        MonitorTestResult query(static_cast<uint8_t>(mid));
        // The test record is the same for each id, even for the ids that name lists of supported
        // monitors, so only caption and group id vary. The id byte has to match the query, or the
        // answer would be refused.
        ASSERT_TRUE(query.setResponseData(ecu, {0x46, static_cast<uint8_t>(mid), 0x01, 0x24, 0, 1, 0, 0, 0, 2}));
        auto groups = query.getItems(*ecu);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]->description(), expected) << "mid " << mid;
        EXPECT_EQ(groups[0]->id(), mid);
    }
}

// A legacy frame is 0x46, test id, limit byte, value word and limit word: seven bytes, or eight
// with a check byte. The number given to the query is therefore compared with a test id here, not
// with a monitor id as on CAN, and the group id is the component.
TEST(MonitorTestResult, LegacyAnswers)
{
    struct Case {
        const char* name;
        TransportProtocol protocol;
        Bytes answer;
        bool accepted;
        // One entry per frame. The two limit lists are read with the same index, so all three need
        // equal lengths in an accepted case.
        std::vector<int> components;
        std::vector<std::string> minimums;
        std::vector<std::string> maximums;
        std::vector<std::string> errors;
    };
    // The total length gives the frame size: 14 is two frames of 7, 16 is two of 8, and 15 divides
    // by neither. Limit byte 0x85 is a minimum for component 5 and 0x05 a maximum for it, with
    // 0x00C8 as 200 * 0.005 V = 1.000. Both frames name component 5, yet they give two groups, not
    // one group of two items. The check bytes 0xAA and 0x55 do not show up in the results.
    const Case cases[] = {
        {"two 7-byte frames",
         TP_ISO_9141,
         {0x46, 0x01, 0x85, 0x00, 0x64, 0x00, 0xC8, 0x46, 0x01, 0x05, 0x00, 0x32, 0x00, 0xC8},
         true,
         {5, 5},
         {"1.000", ""},
         {"", "1.000"},
         {}},
        {"two 8-byte frames with check bytes",
         TP_J1850,
         {0x46, 0x01, 0x85, 0x00, 0x64, 0x00, 0xC8, 0xAA, 0x46, 0x01, 0x03, 0x00, 0x32, 0x00, 0xC8, 0x55},
         true,
         {5, 3},
         {"1.000", ""},
         {"", "1.000"},
         {}},
        {"one frame", TP_KWP2000, {0x46, 0x01, 0x00, 0x00, 0x64, 0x00, 0xC8}, true, {0}, {""}, {"1.000"}, {}},
        {"15 bytes fit no frame size",
         TP_ISO_9141,
         {0x46, 0x01, 0x85, 0x00, 0x64, 0x00, 0xC8, 0x46, 0x01, 0x05, 0x00, 0x32, 0x00, 0xC8, 0x00},
         false,
         {},
         {},
         {},
         {"Invalid data received"}},
        {"second frame for another TID",
         TP_ISO_9141,
         {0x46, 0x01, 0x85, 0x00, 0x64, 0x00, 0xC8, 0x46, 0x02, 0x05, 0x00, 0x32, 0x00, 0xC8},
         false,
         {},
         {},
         {},
         {"Invalid data received"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto ecu = legacyEcu(c.protocol);
        MonitorTestResult query(0x01);
        EXPECT_EQ(query.setResponseData(ecu, c.answer), c.accepted) << c.name;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), c.errors) << c.name;
        // Refused cases carry empty expectation lists, so there is nothing to compare further
        // down.
        if (!c.accepted) {
            continue;
        }
        auto groups = query.getItems(*ecu);
        // Fatal on a mismatch, because the loop indexes the expectation lists by group number.
        ASSERT_EQ(groups.size(), c.components.size()) << c.name;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i]->id(), c.components[i]) << c.name;
            // With a two-digit component the caption has 36 characters, so it fits with its
            // terminator. Component 5 is padded to $05.
            char caption[64];
            std::snprintf(caption, sizeof caption, "Manufacturer specified component $%02X", c.components[i]);
            EXPECT_EQ(groups[i]->description(), caption) << c.name;
            auto items = groups[i]->items(UNIT_SYSTEM_METRIC);
            ASSERT_EQ(items.size(), 1u) << c.name;
            EXPECT_EQ(items[0]->testId(), 1);
            EXPECT_EQ(items[0]->minimum(), c.minimums[i]) << c.name;
            EXPECT_EQ(items[0]->maximum(), c.maximums[i]) << c.name;
        }
    }
}

TEST(MonitorTestResult, LegacyAnswerOfSixBytesIsRejected)
{
    // Six bytes are one short of the smallest frame. The outcome differs from that of the 15-byte
    // answer: the entry is at fatal level and names the byte count, while a length that fits no
    // frame size gives a general error.
    LogCapture log;
    MonitorTestResult query(0x01);
    EXPECT_FALSE(query.setResponseData(legacyEcu(), {0x46, 0x01, 0x85, 0x00, 0x64, 0x00}));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), std::vector<std::string>{"Invalid number of data bytes: 6"});
}

TEST(MonitorTestResult, ResultsAreKeptPerEcuAndReplacedPerEcu)
{
    auto first = canEcu(0x7E8);
    auto second = canEcu(0x7E9);
    MonitorTestResult query(0x21);
    const Bytes one = {0x46, 0x21, 0x01, 0x24, 0, 1, 0, 0, 0, 2};
    // Two records behind one service byte, so the item count tells which of the two answers is
    // stored.
    const Bytes two = {0x46, 0x21, 0x01, 0x24, 0, 1, 0, 0, 0, 2, 0x21, 0x02, 0x24, 0, 1, 0, 0, 0, 2};
    ASSERT_TRUE(query.setResponseData(first, two));
    ASSERT_TRUE(query.setResponseData(second, one));
    // Read after the second ECU has answered: still 2 items, so the later answer did not overwrite
    // the first ECU's group. Taking element 0 relies on the accepted answers having stored a
    // group.
    EXPECT_EQ(query.getItems(*first)[0]->items(UNIT_SYSTEM_METRIC).size(), 2u);
    EXPECT_EQ(query.getItems(*second)[0]->items(UNIT_SYSTEM_METRIC).size(), 1u);
    // The second answer of the same ECU replaces its group and leaves 1 item, where appending
    // would give 3.
    ASSERT_TRUE(query.setResponseData(first, one));
    EXPECT_EQ(query.getItems(*first)[0]->items(UNIT_SYSTEM_METRIC).size(), 1u);
}

} // namespace
