/*
 * Checks six parameters of service 09, items 0x10 to 0x15: the request bytes they send, the values
 * they decode and the answers they refuse. Answer() builds a raw answer and Ecu() a fake ECU with
 * a bus; setResponseData() decodes the answer and files it under that ECU, and a getter called
 * with the same ECU reads it back. Without an accepted answer the getters give -1, an empty text
 * or NotAvailable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "logcapture.h"
#include "obd/parameters/certificationitems.h"

using namespace obd;
using namespace obd::test;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;

// Puts 0x49, the request's 0x09 plus 0x40, and the item type before the data. The data is a
// std::string used as a byte list, so values with a zero byte need the s suffix: "\x00\x64"s is
// two bytes, the same literal without it would be empty.
Bytes Answer(uint8_t type, const std::string& item)
{
    Bytes answer(2 + item.size());
    answer[0] = 0x49;
    answer[1] = type;
    // Converting to uint8_t takes the value modulo 256, so \xFF arrives as 0xFF even where char is
    // signed.
    std::copy(item.begin(), item.end(), answer.begin() + 2);
    return answer;
}

std::shared_ptr<FakeEcu> Ecu(EcuId id = 0x7E8, TransportProtocol bus = TP_CAN_11BIT)
{
    auto ecu = std::make_shared<FakeEcu>(id);
    // The bus has to be set before an answer is decoded, as it settles whether a trailing check
    // byte is allowed.
    ecu->setTransportProtocol(bus);
    return ecu;
}

} // namespace

TEST(CertificationItems, RequestsAndTimeouts)
{
    ProtocolIdentification protocol;
    GtrNumber gtr;
    FueledEngineOperation counter;
    CertificationTestGroup group;
    DistanceTraveledSinceEvap distance;
    MotorcycleCategoryTypeApproval category;
    EXPECT_EQ(protocol.getRequestData(), (Bytes{0x09, 0x10}));
    EXPECT_EQ(gtr.getRequestData(), (Bytes{0x09, 0x11}));
    EXPECT_EQ(counter.getRequestData(), (Bytes{0x09, 0x12}));
    EXPECT_EQ(group.getRequestData(), (Bytes{0x09, 0x13}));
    EXPECT_EQ(distance.getRequestData(), (Bytes{0x09, 0x14}));
    EXPECT_EQ(category.getRequestData(), (Bytes{0x09, 0x15}));
    // The six timeouts are checked as one sum, 9000, so a new value for one of them means changing
    // this line.
    EXPECT_EQ(protocol.timeout() + gtr.timeout() + counter.timeout() + group.timeout() + distance.timeout() +
                  category.timeout(),
              6 * 1500u);
}

TEST(CertificationItems, DecodedValuesOnEveryBus)
{
    for (TransportProtocol bus : {TP_CAN_11BIT, TP_ISO_9141, TP_J1850}) {
        LogCapture log;
        auto ecu = Ecu(0x10, bus);
        ProtocolIdentification protocol;
        GtrNumber gtr;
        FueledEngineOperation counter;
        CertificationTestGroup group;
        DistanceTraveledSinceEvap distance;
        MotorcycleCategoryTypeApproval category;
        EXPECT_TRUE(protocol.setResponseData(ecu, Answer(0x10, "\x01")));
        // Eleven characters are required. The zero bytes at the end come out as question marks,
        // whereas the group identifier below loses its unprintable bytes.
        EXPECT_TRUE(gtr.setResponseData(ecu, Answer(0x11, "GTR 5 R01\0\0"s)));
        EXPECT_TRUE(counter.setResponseData(ecu, Answer(0x12, "\x01\x2C")));
        EXPECT_TRUE(group.setResponseData(ecu, Answer(0x13, "BVWXV02.0\x01\0\0"s)));
        EXPECT_TRUE(distance.setResponseData(ecu, Answer(0x14, "\x00\x64"s)));
        EXPECT_TRUE(category.setResponseData(ecu, Answer(0x15, "\x02")));
        EXPECT_EQ(protocol.getProtocol(ecu), ProtocolIdentification::Protocol01);
        EXPECT_EQ(gtr.revision(ecu), "GTR 5 R01??");
        // High byte first: 0x01 0x2C is 1 * 256 + 44 = 300.
        EXPECT_EQ(counter.ignitionCycleCounter(ecu), 300);
        EXPECT_EQ(group.identifier(ecu), "BVWXV02.0");
        EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_METRIC), "100 km");
        EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_IMPERIAL), "62 miles");
        EXPECT_EQ(category.category(ecu), MotorcycleCategoryTypeApproval::L3eA3);
        EXPECT_TRUE(log.texts().empty());
    }
}

TEST(CertificationItems, EdgeValues)
{
    auto ecu = Ecu();
    FueledEngineOperation counter;
    // -1 lies outside the unsigned 16-bit range, so a missing answer differs from the real count 0
    // checked below.
    EXPECT_EQ(counter.ignitionCycleCounter(ecu), -1);
    EXPECT_TRUE(counter.setResponseData(ecu, Answer(0x12, "\xFF\xFF")));
    EXPECT_EQ(counter.ignitionCycleCounter(ecu), 65535);
    EXPECT_TRUE(counter.setResponseData(ecu, Answer(0x12, "\0\0"s)));
    EXPECT_EQ(counter.ignitionCycleCounter(ecu), 0);

    DistanceTraveledSinceEvap distance;
    EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_METRIC), "");
    EXPECT_TRUE(distance.setResponseData(ecu, Answer(0x14, "\0\x01"s)));
    // Miles are cut off, not rounded: 1 km is about 0.62 miles and gives 0, and 65535 km is about
    // 40721.6 miles and gives 40721.
    EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_IMPERIAL), "0 miles");
    EXPECT_TRUE(distance.setResponseData(ecu, Answer(0x14, "\xFF\xFF")));
    EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_METRIC), "65535 km");
    EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_IMPERIAL), "40721 miles");

    MotorcycleCategoryTypeApproval category;
    EXPECT_EQ(category.category(ecu), MotorcycleCategoryTypeApproval::NotAvailable);
    EXPECT_TRUE(category.setResponseData(ecu, Answer(0x15, "\x01")));
    EXPECT_EQ(category.category(ecu), MotorcycleCategoryTypeApproval::L3eA2);

    ProtocolIdentification protocol;
    GtrNumber gtr;
    CertificationTestGroup group;
    EXPECT_EQ(protocol.getProtocol(ecu), ProtocolIdentification::NotAvailable);
    EXPECT_EQ(gtr.revision(ecu), "");
    EXPECT_EQ(group.identifier(ecu), "");
}

// Fills all six parameters first, then gives wrong answers to the same objects: a refusal returns
// false, logs one matching line and leaves the stored value alone.
TEST(CertificationItems, WrongLengthsAndValuesFailAndKeepTheEarlierEntry)
{
    auto ecu = Ecu();
    ProtocolIdentification protocol;
    GtrNumber gtr;
    FueledEngineOperation counter;
    CertificationTestGroup group;
    DistanceTraveledSinceEvap distance;
    MotorcycleCategoryTypeApproval category;
    ASSERT_TRUE(protocol.setResponseData(ecu, Answer(0x10, "\x01")));
    ASSERT_TRUE(gtr.setResponseData(ecu, Answer(0x11, "GTR 5 R01  ")));
    ASSERT_TRUE(counter.setResponseData(ecu, Answer(0x12, "\x01\x2C")));
    ASSERT_TRUE(group.setResponseData(ecu, Answer(0x13, "ABCDEFGHIJKL")));
    ASSERT_TRUE(distance.setResponseData(ecu, Answer(0x14, "\x00\x64"s)));
    ASSERT_TRUE(category.setResponseData(ecu, Answer(0x15, "\x01")));

    struct Row {
        const char* what;
        // A reference, so the row works on the filled object itself and can call its
        // setResponseData() even though the row is const.
        ObdParameter& query;
        Bytes answer;
        const char* line;
    };
    // The logged lengths count 0x49 and the type as well: ten GTR characters make 12 bytes where
    // 13 are needed, thirteen group characters make 15 where 14 are.
    const Row rows[] = {
        {"protocol 2", protocol, Answer(0x10, "\x02"), "Unknown protocol: 2"},
        {"protocol, 4 bytes", protocol, Answer(0x10, "\x01\x01"), "Invalid number of data bytes: 4"},
        {"GTR, 12 bytes", gtr, Answer(0x11, "GTR 5 R01 "), "Invalid number of data bytes: 12"},
        {"counter, 5 bytes", counter, Answer(0x12, "\x01\x2C\x00"s), "Invalid number of data bytes: 5"},
        {"group, 15 bytes", group, Answer(0x13, "ABCDEFGHIJKLM"), "Invalid number of data bytes: 15"},
        {"distance, 3 bytes", distance, Answer(0x14, "\x00"s), "Invalid number of data bytes: 3"},
        {"category 3", category, Answer(0x15, "\x03"), "Unknown motorcycle category: 3"},
    };
    for (const Row& row : rows) {
        LogCapture log;
        EXPECT_FALSE(row.query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(log.count(row.line), 1) << row.what;
    }
    EXPECT_EQ(protocol.getProtocol(ecu), ProtocolIdentification::Protocol01);
    EXPECT_EQ(gtr.revision(ecu), "GTR 5 R01  ");
    EXPECT_EQ(counter.ignitionCycleCounter(ecu), 300);
    EXPECT_EQ(group.identifier(ecu), "ABCDEFGHIJKL");
    EXPECT_EQ(distance.distance(ecu, UNIT_SYSTEM_METRIC), "100 km");
    EXPECT_EQ(category.category(ecu), MotorcycleCategoryTypeApproval::L3eA2);
}

TEST(CertificationItems, CopiesCarryTheEntries)
{
    auto ecu = Ecu();
    FueledEngineOperation counter;
    ASSERT_TRUE(counter.setResponseData(ecu, Answer(0x12, "\x04\xD2")));
    // Copy constructor and assignment are separate paths; both have to bring along the entry
    // stored for this ECU, 0x04D2 = 1234.
    FueledEngineOperation copy(counter);
    FueledEngineOperation assigned;
    assigned = counter;
    EXPECT_EQ(copy.ignitionCycleCounter(ecu), 1234);
    EXPECT_EQ(assigned.ignitionCycleCounter(ecu), 1234);
}

TEST(CertificationItems, CheckByteOfTheOlderBusesIsDropped)
{
    // Two data bytes, 0x01 0x2C, and one check byte. The older buses must leave the last byte out
    // of the length, since five bytes are one more than the counter takes.
    const Bytes withCheckByte{0x49, 0x12, 0x01, 0x2C, 0xA5};
    for (TransportProtocol bus : {TP_ISO_9141, TP_KWP2000, TP_J1850}) {
        LogCapture log;
        auto ecu = Ecu(0x10, bus);
        FueledEngineOperation counter;
        MotorcycleCategoryTypeApproval category;
        EXPECT_TRUE(counter.setResponseData(ecu, withCheckByte)) << bus;
        EXPECT_TRUE(category.setResponseData(ecu, Bytes{0x49, 0x15, 0x02, 0x5E})) << bus;
        EXPECT_EQ(counter.ignitionCycleCounter(ecu), 300) << bus;
        EXPECT_EQ(category.category(ecu), MotorcycleCategoryTypeApproval::L3eA3) << bus;
        EXPECT_TRUE(log.texts().empty()) << bus;
    }
    // On CAN there is no check byte: the answer is a byte too long.
    LogCapture log;
    auto can = Ecu(0x7E8, TP_CAN_11BIT);
    FueledEngineOperation counter;
    EXPECT_FALSE(counter.setResponseData(can, withCheckByte));
    EXPECT_EQ(log.count("Invalid number of data bytes: 5"), 1);
    // The refused answer stored nothing for this ECU.
    EXPECT_EQ(counter.ignitionCycleCounter(can), -1);
}
