/*
 * Checks the four vehicle operation data queries, which decode a CAN answer into a fixed table of
 * 32-bit values and give a caption and a scaled text for an item. The answer helper builds the
 * bytes, and readAll runs one query class through decoding and reading. The tests also cover
 * refused answers, an item outside the table and what remains stored after a second answer. Values
 * are kept by ECU, so setResponseData comes before value, with the same ECU.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "logcapture.h"
#include "obd/parameters/vehicleoperationdata.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// 49, info type, item count, then the values big-endian.
Bytes answer(uint8_t type, const std::vector<uint32_t>& values)
{
    // The count always matches the values passed in here, and the length is 3 + 4 * n: eight
    // values give 35 bytes. Tests that need another length add bytes afterwards.
    Bytes out = {0x49, type, static_cast<uint8_t>(values.size())};
    for (uint32_t v : values) {
        // Highest byte first: 70000 is 0x00011170 and goes out as 00 01 11 70.
        out.push_back(static_cast<uint8_t>(v >> 24));
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::shared_ptr<FakeEcu> canEcu()
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    ecu->setTransportProtocol(TP_CAN_11BIT);
    return ecu;
}

// Decodes one answer and reads every item's caption and text.
template <typename Vod>
std::vector<std::pair<std::string, std::string>> readAll(const Bytes& bytes, unsigned items, bool& accepted)
{
    // A fresh query for each call, so no value from an earlier answer can show up in the result.
    // The items are read even when the answer was refused, so the caller has to check accepted as
    // well.
    Vod query;
    auto ecu = canEcu();
    accepted = query.setResponseData(ecu, bytes);
    std::vector<std::pair<std::string, std::string>> out;
    for (unsigned i = 0; i < items; ++i) {
        // Relies on the Item enumerators being numbered from 0 without gaps, in the order in which
        // the values stand in the answer.
        const auto item = static_cast<typename Vod::Item>(i);
        out.emplace_back(query.description(item), query.value(ecu, item));
    }
    return out;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(VehicleOperationData, RequestsOfTheFamily)
{
    EXPECT_EQ(VodEngineRunIdleTime().getRequestData(), (Bytes{0x09, 0x16}));
    EXPECT_EQ(VodDistanceFuelUsed().getRequestData(), (Bytes{0x09, 0x17}));
    EXPECT_EQ(VodPkeEoe().getRequestData(), (Bytes{0x09, 0x18}));
    EXPECT_EQ(VodPsa().getRequestData(), (Bytes{0x09, 0x19}));
    EXPECT_EQ(VodPsa().timeout(), 1500u);
}

TEST(VehicleOperationData, ItemsCaptionsAndTexts)
{
    bool accepted = false;
    // Counters and times are shown unscaled: 0x0E10 is 3600 seconds. 0xFFFFFFFF must read
    // 4294967295, which a signed conversion would turn into -1.
    EXPECT_EQ(readAll<VodEngineRunIdleTime>(answer(0x16, {5, 70000, 3, 0, 0x0E10, 0xFFFFFFFF, 1, 2}), 8, accepted),
              (Rows{{"Ignition Counter (Recent)", "5 counts"},
                    {"Ignition Counter (Lifetime)", "70000 counts"},
                    {"Fueled Engine Operation Ignition Cycle Counter (Recent)", "3 counts"},
                    {"Fueled Engine Operation Ignition Cycle Counter (Lifetime)", "0 counts"},
                    {"Total Engine Run Time (Recent)", "3600 sec"},
                    {"Total Engine Run Time (Lifetime)", "4294967295 sec"},
                    {"Total Idle Engine Run Time (Recent)", "1 sec"},
                    {"Total Idle Engine Run Time (Lifetime)", "2 sec"}}));
    EXPECT_TRUE(accepted);
    // 0x3039 is 12345. The same raw value reads 1234.5 as a distance, in steps of 0.1, and 123.45
    // as fuel, in steps of 0.01. Zero keeps its decimals.
    EXPECT_EQ(readAll<VodDistanceFuelUsed>(answer(0x17, {0x3039, 0, 0x3039, 0}), 4, accepted),
              (Rows{{"Total Distance Traveled (Recent)", "1234.5 km"},
                    {"Total Distance Traveled (Lifetime)", "0.0 km"},
                    {"Total Fuel Consumed (Recent)", "123.45 l"},
                    {"Total Fuel Consumed (Lifetime)", "0.00 l"}}));
    EXPECT_TRUE(accepted);
    // Scaling differs within one answer: kinetic energy is shown as it is, 0x100 as 256, while
    // output energy is in tenths, so 7 reads 0.7.
    EXPECT_EQ(readAll<VodPkeEoe>(answer(0x18, {0x100, 1, 7, 12345}), 4, accepted),
              (Rows{{"Positive Kinetic Energy (Recent)", "256 km/hr2"},
                    {"Positive Kinetic Energy (Lifetime)", "1 km/hr2"},
                    {"Engine Output Energy (Recent)", "0.7 kWh"},
                    {"Engine Output Energy (Lifetime)", "1234.5 kWh"}}));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(readAll<VodPsa>(answer(0x19, {1, 2, 3, 4, 5, 600}), 6, accepted),
              (Rows{{"Total Propulsion System Active Time (Recent)", "1 sec"},
                    {"Total Propulsion System Active Time (Lifetime)", "2 sec"},
                    {"Total Idle Propulsion System Active Time (Recent)", "3 sec"},
                    {"Total Idle Propulsion System Active Time (Lifetime)", "4 sec"},
                    {"Total City Propulsion System Active Time (Recent)", "5 sec"},
                    {"Total City Propulsion System Active Time (Lifetime)", "600 sec"}}));
    EXPECT_TRUE(accepted);
}

TEST(VehicleOperationData, WrongLengthOrLegacyBusIsRejected)
{
    struct Case {
        const char* name;
        TransportProtocol protocol;
        uint8_t type;
        Bytes bytes;
        std::string error;
    };
    // The length has to match exactly: 35 bytes for eight values, 19 for four and 27 for six.
    // Seven values give 31, and one extra byte gives 36. There is no partial result as with the
    // calibration ids. The legacy rows have the right length, so the bus alone causes their
    // refusal.
    Bytes runIdle31 = answer(0x16, {1, 2, 3, 4, 5, 6, 7});
    Bytes runIdle36 = answer(0x16, {1, 2, 3, 4, 5, 6, 7, 8});
    runIdle36.push_back(0);
    const Case cases[] = {
        {"run/idle of 31 bytes", TP_CAN_11BIT, 0x16, runIdle31, "Invalid number of data bytes: 31"},
        {"run/idle of 36 bytes", TP_CAN_29BIT, 0x16, runIdle36, "Invalid number of data bytes: 36"},
        {"distance of 23 bytes", TP_CAN_11BIT, 0x17, answer(0x17, {1, 2, 3, 4, 5}), "Invalid number of data bytes: 23"},
        {"PKE of 15 bytes", TP_CAN_11BIT, 0x18, answer(0x18, {1, 2, 3}), "Invalid number of data bytes: 15"},
        {"PSA of 19 bytes", TP_CAN_11BIT, 0x19, answer(0x19, {1, 2, 3, 4}), "Invalid number of data bytes: 19"},
        {"run/idle on ISO 9141", TP_ISO_9141, 0x16, answer(0x16, {1, 2, 3, 4, 5, 6, 7, 8}),
         "Non-CAN messages for 0x16 not supported"},
        {"distance on KWP", TP_KWP2000, 0x17, answer(0x17, {1, 2, 3, 4}), "Non-CAN messages for 0x17 not supported"},
        {"PKE on J1850", TP_J1850, 0x18, answer(0x18, {1, 2, 3, 4}), "Non-CAN messages for 0x18 not supported"},
        {"PSA on ISO 9141", TP_ISO_9141, 0x19, answer(0x19, {1, 2, 3, 4, 5, 6}),
         "Non-CAN messages for 0x19 not supported"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto ecu = std::make_shared<FakeEcu>(0x7E8);
        ecu->setTransportProtocol(c.protocol);
        // Starts as true so that the expectation below can hold only if setResponseData itself
        // returned false.
        bool accepted = true;
        std::string value;
        // The query classes have their own Item enums, so the type picks both the class and the
        // item to read; 0x19 is handled by the default branch.
        switch (c.type) {
        case 0x16: {
            VodEngineRunIdleTime q;
            accepted = q.setResponseData(ecu, c.bytes);
            value = q.value(ecu, VodEngineRunIdleTime::IgnitionCounterRecent);
            break;
        }
        case 0x17: {
            VodDistanceFuelUsed q;
            accepted = q.setResponseData(ecu, c.bytes);
            value = q.value(ecu, VodDistanceFuelUsed::TotalDistanceTraveledRecent);
            break;
        }
        case 0x18: {
            VodPkeEoe q;
            accepted = q.setResponseData(ecu, c.bytes);
            value = q.value(ecu, VodPkeEoe::PositiveKineticEnergyRecent);
            break;
        }
        default: {
            VodPsa q;
            accepted = q.setResponseData(ecu, c.bytes);
            value = q.value(ecu, VodPsa::TotalPropulsionActiveTimeRecent);
            break;
        }
        }
        EXPECT_FALSE(accepted) << c.name;
        EXPECT_EQ(value, "") << c.name;
        // The ECU without an entry reads as empty, silently.
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{c.error}) << c.name;
    }
}

TEST(VehicleOperationData, ItemOutsideTheTable)
{
    LogCapture log;
    auto ecu = canEcu();
    VodPkeEoe query;
    ASSERT_TRUE(query.setResponseData(ecu, answer(0x18, {1, 2, 3, 4})));
    // The table has four items, 0 to 3. The caption falls back to NA and the text to an empty
    // string, and the two calls together leave a single error.
    const auto outside = static_cast<VodPkeEoe::Item>(9);
    EXPECT_EQ(query.description(outside), "NA");
    EXPECT_EQ(query.value(ecu, outside), "");
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"Invalid item: 9"});
}

TEST(VehicleOperationData, LaterAnswerReplacesTheEcusItemsAndFailureKeepsThem)
{
    auto ecu = canEcu();
    VodPsa query;
    ASSERT_TRUE(query.setResponseData(ecu, answer(0x19, {1, 2, 3, 4, 5, 6})));
    // Just the first value differs, so reading 9 shows that the second answer replaced the stored
    // one. The refused answer below has 3 + 2 * 4 = 11 bytes instead of 27 and must not clear or
    // partly overwrite it.
    ASSERT_TRUE(query.setResponseData(ecu, answer(0x19, {9, 2, 3, 4, 5, 6})));
    EXPECT_EQ(query.value(ecu, VodPsa::TotalPropulsionActiveTimeRecent), "9 sec");
    LogCapture log;
    EXPECT_FALSE(query.setResponseData(ecu, answer(0x19, {1, 2})));
    EXPECT_EQ(query.value(ecu, VodPsa::TotalPropulsionActiveTimeRecent), "9 sec");
}

} // namespace
