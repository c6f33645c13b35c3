/*
 * Feeds hand-built answers to the vehicle information queries and checks the decoded text, the
 * returned flag and the log lines. CanAnswer builds one block with an item count, LegacyAnswer a
 * run of numbered four-byte frames, and the protocol set on the FakeEcu goes with the layout. A
 * query keeps its results by ECU, so a test first calls setResponseData and then reads back with
 * the same ECU. A LogCapture has to exist before the calls whose messages it counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "logcapture.h"
#include "obd/parameters/vehicleidentification.h"

using namespace obd;
using namespace obd::test;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;

// Fits the characters to an exact width: a short string is filled with NUL bytes, a long one is
// cut. text(VIN, 16) therefore loses the last character.
Bytes text(const std::string& s, std::size_t length)
{
    Bytes out(s.begin(), s.end());
    out.resize(length, 0x00);
    return out;
}

// 49 tt, the item count, then the items one after another.
Bytes CanAnswer(uint8_t type, uint8_t count, const Bytes& data)
{
    // The count is not compared with the data, so a test can announce more items than it sends:
    // count 3 with two 16-byte items gives 35 bytes instead of 51.
    Bytes answer{0x49, type, count};
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

// Legacy frames of 49 tt, a sequence number and four data bytes, with an
// optional check byte; frame i carries the data bytes of sequence[i].
Bytes LegacyAnswer(uint8_t type, const Bytes& data, bool checksum, std::vector<uint8_t> sequence = {})
{
    // By default the frames are numbered from 1 in data order, one per whole group of four bytes:
    // 20 bytes give 1 to 5.
    if (sequence.empty()) {
        for (std::size_t i = 0; i < data.size() / 4; ++i) {
            sequence.push_back(static_cast<uint8_t>(i + 1));
        }
    }
    Bytes answer;
    for (std::size_t frame = 0; frame < sequence.size(); ++frame) {
        answer.insert(answer.end(), {0x49, type, sequence[frame]});
        // The data follows the sequence number, so shuffled frames still carry matching bytes. The
        // modulo keeps out-of-range numbers inside the data: with five groups, 6 gives 5 % 5 = 0,
        // and 0 wraps to 4294967295, also 0 modulo 5. With an explicit sequence, data needs at
        // least four bytes or the divisor is zero.
        const std::size_t slot = (sequence[frame] - 1u) % (data.size() / 4);
        answer.insert(answer.end(), data.begin() + static_cast<std::ptrdiff_t>(slot * 4),
                      data.begin() + static_cast<std::ptrdiff_t>(slot * 4 + 4));
        // A constant, not computed from the frame; it makes a frame 8 bytes long instead of 7.
        if (checksum) {
            answer.push_back(0xA5);
        }
    }
    return answer;
}

std::shared_ptr<FakeEcu> Ecu(TransportProtocol protocol, EcuId id = 0x7E8)
{
    auto ecu = std::make_shared<FakeEcu>(id);
    ecu->setTransportProtocol(protocol);
    return ecu;
}

const std::string VIN = "WVWZZZ1KZBW123456";
// The 20 bytes of a legacy VIN: three NUL fill bytes, then the 17 characters.
const Bytes LEGACY_VIN = [] {
    // Runs during static initialisation and reads VIN, so it has to stay below VIN's definition;
    // above it, the string would not be constructed yet.
    Bytes b(20, 0x00);
    std::copy(VIN.begin(), VIN.end(), b.begin() + 3);
    return b;
}();

} // namespace

// A request is the mode byte 0x09 and the info type. The answers begin with 0x49, the mode plus
// 0x40, and repeat the info type.
TEST(VehicleIdentification, RequestsSignaturesAndTimeouts)
{
    VehicleIdentificationNumber vin;
    CalibrationIds calid;
    CalibrationVerificationNumbers cvn;
    EngineSerialNumber esn;
    Erotan erotan;
    EXPECT_EQ(vin.getRequestData(), (Bytes{0x09, 0x02}));
    EXPECT_EQ(calid.getRequestData(), (Bytes{0x09, 0x04}));
    EXPECT_EQ(cvn.getRequestData(), (Bytes{0x09, 0x06}));
    EXPECT_EQ(esn.getRequestData(), (Bytes{0x09, 0x0D}));
    EXPECT_EQ(erotan.getRequestData(), (Bytes{0x09, 0x0F}));
    EXPECT_EQ(vin.timeout(), 3000u);
    EXPECT_EQ(esn.timeout(), 3000u);
    EXPECT_EQ(erotan.timeout(), 3000u);
    EXPECT_EQ(calid.timeout(), 1500u);
    EXPECT_EQ(cvn.timeout(), 1500u);
}

TEST(VehicleIdentification, CanVinTakesSeventeenCharactersTrimmedAtBothEnds)
{
    struct Row {
        const char* what;
        Bytes answer;
        std::string vin;
    };
    Bytes longer = CanAnswer(0x02, 1, text(VIN, 17));
    longer.push_back('X');
    // NUL bytes at the ends disappear, but an inner one shows as a question mark, as does an
    // unprintable byte. The s suffix keeps the embedded NULs, which a plain literal would end at.
    // The last literal is split after \x01 because the hex escape would otherwise swallow the
    // following C.
    const Row rows[] = {
        {"17 characters", CanAnswer(0x02, 1, text(VIN, 17)), VIN},
        {"bytes after the 20th ignored", longer, VIN},
        {"NUL fill at both ends", CanAnswer(0x02, 1, text("\0\0ABC\0DEF"s, 17)), "ABC?DEF"},
        {"unprintable byte",
         CanAnswer(0x02, 1,
                   text("AB\x01"
                        "C",
                        17)),
         "AB?C"},
    };
    for (const Row& row : rows) {
        LogCapture log;
        auto ecu = Ecu(TP_CAN_11BIT);
        VehicleIdentificationNumber query;
        EXPECT_TRUE(query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(query.vehicleIdentificationNumber(ecu), row.vin) << row.what;
        EXPECT_TRUE(log.texts().empty()) << row.what;
    }
}

TEST(VehicleIdentification, ShortCanVinIsRejected)
{
    LogCapture log;
    auto ecu = Ecu(TP_CAN_29BIT, 0x18DAF110);
    VehicleIdentificationNumber query;
    // 3 header bytes plus 16 characters are 19, one below the 20 needed, and nothing is stored.
    EXPECT_FALSE(query.setResponseData(ecu, CanAnswer(0x02, 1, text(VIN, 16))));
    EXPECT_EQ(log.count("Invalid number of data bytes: 19"), 1);
    EXPECT_EQ(query.vehicleIdentificationNumber(ecu), "");
}

TEST(VehicleIdentification, LegacyVinInAnyOrderWithOrWithoutCheckBytes)
{
    struct Row {
        const char* what;
        TransportProtocol bus;
        Bytes answer;
    };
    // Five frames take 35 bytes, or 40 with check bytes. The shuffled rows pass only if data is
    // placed by sequence number: in 2, 1, 3, 4, 5 the first frame holds VWZZ, and the fill bytes
    // with the leading W come second.
    const Row rows[] = {
        {"KWP in order", TP_KWP2000, LegacyAnswer(0x02, LEGACY_VIN, false)},
        {"KWP 2, 1, 3, 4, 5", TP_KWP2000, LegacyAnswer(0x02, LEGACY_VIN, false, {2, 1, 3, 4, 5})},
        {"ISO 9141 with check bytes", TP_ISO_9141, LegacyAnswer(0x02, LEGACY_VIN, true)},
        {"J1850 with check bytes, 5, 3, 1, 4, 2", TP_J1850, LegacyAnswer(0x02, LEGACY_VIN, true, {5, 3, 1, 4, 2})},
    };
    for (const Row& row : rows) {
        LogCapture log;
        auto ecu = Ecu(row.bus, 0x10);
        VehicleIdentificationNumber query;
        EXPECT_TRUE(query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(query.vehicleIdentificationNumber(ecu), VIN) << row.what;
        EXPECT_TRUE(log.texts().empty()) << row.what;
    }
}

TEST(VehicleIdentification, LegacyVinWithAMissingSlotShowsItInTheMiddle)
{
    // Neither a repeated number nor a gap makes the answer fail. The four characters of slot 2
    // show as question marks because trimming stops at the ends of the text.
    auto ecu = Ecu(TP_ISO_9141, 0x10);
    VehicleIdentificationNumber query;
    // Slot 3 is sent twice, slot 2 never.
    ASSERT_TRUE(
        query.setResponseData(ecu, LegacyAnswer(0x02, text("AAAABBBBCCCCDDDDEEEE", 20), false, {1, 3, 3, 4, 5})));
    EXPECT_EQ(query.vehicleIdentificationNumber(ecu), "AAAA????CCCCDDDDEEEE");
}

TEST(VehicleIdentification, MalformedLegacyVinKeepsTheEarlierOne)
{
    struct Row {
        const char* what;
        Bytes answer;
        const char* line;
    };
    Bytes shortAnswer = LegacyAnswer(0x02, LEGACY_VIN, false);
    shortAnswer.pop_back();
    Bytes badSignature = LegacyAnswer(0x02, LEGACY_VIN, true);
    // With 8-byte frames the third one starts at index 16, so this is its info type; the first two
    // frames stay intact.
    badSignature[17] = 0x03;
    // The log shows the sequence number counted from zero: 6 appears as 5, and 0 as -1.
    const Row rows[] = {
        {"sequence number 6", LegacyAnswer(0x02, LEGACY_VIN, false, {1, 2, 3, 4, 6}), "Invalid sequence number: 5"},
        {"sequence number 0", LegacyAnswer(0x02, LEGACY_VIN, true, {1, 0, 3, 4, 5}), "Invalid sequence number: -1"},
        {"34 bytes", shortAnswer, "Invalid number of data bytes: 34"},
        {"signature of the third frame", badSignature, "Invalid data received: signature mismatch"},
    };
    for (const Row& row : rows) {
        auto ecu = Ecu(TP_J1850, 0x10);
        VehicleIdentificationNumber query;
        // A good answer is stored first, and the capture starts after it so that the count covers
        // the bad answer alone.
        ASSERT_TRUE(query.setResponseData(ecu, LegacyAnswer(0x02, LEGACY_VIN, true)));
        LogCapture log;
        EXPECT_FALSE(query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(log.count(row.line), 1) << row.what;
        EXPECT_EQ(query.vehicleIdentificationNumber(ecu), VIN) << row.what;
    }
}

TEST(VehicleIdentification, EngineSerialNumberAndErotanShareTheDecoding)
{
    const std::string esn = "ESN0123456789";
    const std::string approval = "E1*2007/46*0123";
    auto can = Ecu(TP_CAN_11BIT);
    auto iso = Ecu(TP_ISO_9141, 0x10);
    EngineSerialNumber serial;
    Erotan erotan;
    // One query object decodes both layouts, depending on the ECU passed in. The legacy serial
    // number has fill at both ends: 3 NULs, 13 characters, then 4 more NULs to reach 20.
    EXPECT_TRUE(serial.setResponseData(can, CanAnswer(0x0D, 1, text(esn, 17))));
    EXPECT_TRUE(serial.setResponseData(iso, LegacyAnswer(0x0D, text("\0\0\0"s + esn, 20), true)));
    EXPECT_TRUE(erotan.setResponseData(can, CanAnswer(0x0F, 1, text(approval, 17))));
    EXPECT_TRUE(erotan.setResponseData(iso, LegacyAnswer(0x0F, text("\0\0\0"s + approval, 20), true)));
    EXPECT_EQ(serial.engineSerialNumber(can), esn);
    EXPECT_EQ(serial.engineSerialNumber(iso), esn);
    EXPECT_EQ(erotan.erotan(can), approval);
    EXPECT_EQ(erotan.erotan(iso), approval);
    // A VIN answer is not an engine serial number.
    EXPECT_FALSE(serial.setResponseData(can, CanAnswer(0x02, 1, text(VIN, 17))));
    EXPECT_EQ(serial.engineSerialNumber(Ecu(TP_CAN_11BIT, 0x7E9)), "");
}

TEST(CalibrationIds, CanItemsWithNulBytesRemovedAndMissingItemsLogged)
{
    LogCapture log;
    auto ecu = Ecu(TP_CAN_11BIT);
    CalibrationIds query;
    Bytes data = text("ABC", 16);
    // The literal is split after \0, since \034 would be read as one octal escape. The result is
    // 1234?: unlike in a VIN, an inner NUL is dropped, while the unprintable byte still gives a
    // question mark.
    const Bytes second = text("12\0"
                              "34\x01"s,
                              16);
    data.insert(data.end(), second.begin(), second.end());
    // Three items are announced but two arrive. The whole items are kept and the call succeeds, so
    // the shortfall shows up in the log and not in the returned flag.
    EXPECT_TRUE(query.setResponseData(ecu, CanAnswer(0x04, 3, data)));
    EXPECT_EQ(query.calibrationIds(ecu), (std::vector<std::string>{"ABC", "1234?"}));
    EXPECT_EQ(log.count("Invalid number of data bytes: 35"), 1);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL).size(), 1u);

    LogCapture shortLog;
    // 3 + 15 = 18 bytes hold no whole item, so this answer fails and the two earlier items stay.
    EXPECT_FALSE(query.setResponseData(ecu, CanAnswer(0x04, 1, text("ABC", 15))));
    EXPECT_EQ(shortLog.count("Invalid number of data bytes: 18"), 1);
    EXPECT_EQ(query.calibrationIds(ecu).size(), 2u);
}

TEST(CalibrationIds, LegacyItemsOfFourFramesWithOrWithoutCheckBytes)
{
    // Eight items: 224 bytes without check bytes, 256 with; seven items with
    // check bytes are 224 bytes as well.
    Bytes eight;
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        const std::string id = "CAL" + std::to_string(i);
        expected.push_back(id);
        const Bytes item = text(id, 16);
        eight.insert(eight.end(), item.begin(), item.end());
    }
    const Bytes seven(eight.begin(), eight.begin() + 7 * 16);
    struct Row {
        const char* what;
        TransportProtocol bus;
        Bytes answer;
        std::size_t items;
    };
    // The first and third rows have the same length but must yield 8 and 7 items, so length alone
    // cannot settle the frame size. Sequence numbers run on through the answer: the first item has
    // 1 to 4, the second 5 to 8.
    const Row rows[] = {
        {"224 bytes, 7-byte frames", TP_KWP2000, LegacyAnswer(0x04, eight, false), 8},
        {"256 bytes, 8-byte frames", TP_ISO_9141, LegacyAnswer(0x04, eight, true), 8},
        {"224 bytes, 8-byte frames", TP_J1850, LegacyAnswer(0x04, seven, true), 7},
        {"one item with check bytes", TP_J1850, LegacyAnswer(0x04, text("CAL0", 16), true), 1},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(row.answer.size() % 28 == 0 || row.answer.size() % 32 == 0, true) << row.what;
        LogCapture log;
        auto ecu = Ecu(row.bus, 0x10);
        CalibrationIds query;
        EXPECT_TRUE(query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(query.calibrationIds(ecu),
                  std::vector<std::string>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(row.items)))
            << row.what;
        EXPECT_TRUE(log.texts().empty()) << row.what;
    }
}

TEST(CalibrationIds, LegacyBadSequenceNumberFailsButKeepsTheOtherItems)
{
    Bytes data = text("FIRST", 16);
    const Bytes second = text("SECOND", 16);
    data.insert(data.end(), second.begin(), second.end());
    // The second item's first frame carries sequence number 1 instead of 5.
    const Bytes answer = LegacyAnswer(0x04, data, false, {1, 2, 3, 4, 1, 6, 7, 8});
    LogCapture log;
    auto ecu = Ecu(TP_KWP2000, 0x10);
    CalibrationIds query;
    EXPECT_FALSE(query.setResponseData(ecu, answer));
    // The number is counted from the item's first expected one: 1 - 5 = -4, which is 4294967292 as
    // an unsigned 32-bit value.
    EXPECT_EQ(log.count("Invalid data received; too large sequence number (4294967292, "), 1);
    // Despite the failure the results are stored. An empty string holds the second item's place,
    // although its frame 6 did carry ND.
    EXPECT_EQ(query.calibrationIds(ecu), (std::vector<std::string>{"FIRST", ""}));
}

TEST(CalibrationIds, LegacyMalformedAnswersAreRejected)
{
    Bytes badSignature = LegacyAnswer(0x04, text("ABC", 16), false);
    // Index 14 is the first byte of the third 7-byte frame.
    badSignature[14] = 0x48;
    Bytes oddLength = LegacyAnswer(0x04, text("ABC", 16), false);
    oddLength.pop_back();
    struct Row {
        const char* what;
        Bytes answer;
        const char* line;
    };
    const Row rows[] = {
        {"signature", badSignature, "Invalid data received; signature mismatch"},
        {"length", oddLength, "Invalid number of data bytes: 27"},
    };
    for (const Row& row : rows) {
        LogCapture log;
        auto ecu = Ecu(TP_ISO_9141, 0x10);
        CalibrationIds query;
        EXPECT_FALSE(query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(log.count(row.line), 1) << row.what;
        EXPECT_TRUE(query.calibrationIds(ecu).empty()) << row.what;
    }
    LogCapture log;
    CalibrationIds query;
    EXPECT_TRUE(query.calibrationIds(Ecu(TP_CAN_11BIT)).empty());
    EXPECT_TRUE(log.texts().empty());
}

TEST(CalibrationVerificationNumbers, HexTextOfEveryByte)
{
    struct Row {
        const char* what;
        TransportProtocol bus;
        Bytes answer;
        std::vector<std::string> numbers;
    };
    // Four bytes make one number of eight upper-case hex digits, so zeros are kept. A legacy frame
    // holds exactly one number, whereas a calibration id takes four frames.
    const Row rows[] = {
        {"CAN, two items",
         TP_CAN_11BIT,
         CanAnswer(0x06, 2, {0x1A, 0x2B, 0x3C, 0x4D, 0x00, 0x03, 0xA1, 0xF2}),
         {"1A2B3C4D", "0003A1F2"}},
        {"CAN, NUL bytes kept", TP_CAN_29BIT, CanAnswer(0x06, 1, {0x12, 0x00, 0xAB, 0x00}), {"1200AB00"}},
        {"KWP, two frames",
         TP_KWP2000,
         LegacyAnswer(0x06, {0x00, 0x00, 0xA1, 0xB2, 0x3D, 0x9E, 0x00, 0x44}, false),
         {"0000A1B2", "3D9E0044"}},
        {"J1850, frames with check bytes",
         TP_J1850,
         LegacyAnswer(0x06, {0x00, 0x00, 0xA1, 0xB2, 0x00, 0x00, 0xC3, 0xD4}, true),
         {"0000A1B2", "0000C3D4"}},
    };
    for (const Row& row : rows) {
        LogCapture log;
        auto ecu = Ecu(row.bus, 0x10);
        CalibrationVerificationNumbers query;
        EXPECT_TRUE(query.setResponseData(ecu, row.answer)) << row.what;
        EXPECT_EQ(query.verificationNumbers(ecu), row.numbers) << row.what;
        EXPECT_TRUE(log.texts().empty()) << row.what;
    }
}

TEST(CalibrationVerificationNumbers, MissingItemsBadAnswersAndUnknownEcus)
{
    auto can = Ecu(TP_CAN_11BIT);
    CalibrationVerificationNumbers query;
    {
        LogCapture log;
        // Three numbers would need 3 + 12 = 15 bytes; with 11, the two whole ones are kept and the
        // call succeeds.
        EXPECT_TRUE(query.setResponseData(can, CanAnswer(0x06, 3, {1, 2, 3, 4, 5, 6, 7, 8})));
        EXPECT_EQ(log.count("Invalid number of data bytes: 11"), 1);
        EXPECT_EQ(query.verificationNumbers(can), (std::vector<std::string>{"01020304", "05060708"}));
    }
    {
        LogCapture log;
        EXPECT_FALSE(query.setResponseData(can, CanAnswer(0x06, 1, {1, 2, 3})));
        EXPECT_EQ(log.count("Invalid number of data bytes: 6"), 1);
    }
    {
        LogCapture log;
        auto iso = Ecu(TP_ISO_9141, 0x10);
        Bytes answer = LegacyAnswer(0x06, {1, 2, 3, 4}, true);
        answer.push_back(0x00); // 9 bytes: neither 7- nor 8-byte frames
        EXPECT_FALSE(query.setResponseData(iso, answer));
        EXPECT_EQ(log.count("Invalid data received"), 1);
        EXPECT_FALSE(query.setResponseData(iso, Bytes{0x49, 0x06, 0x01}));
        EXPECT_EQ(log.count("Invalid number of data bytes: 3"), 1);
    }
    LogCapture log;
    EXPECT_TRUE(query.verificationNumbers(Ecu(TP_CAN_11BIT, 0x7EA)).empty());
    // 0x7EA is 2026 in decimal. Unlike calibrationIds, this getter logs an error for an ECU
    // without an entry.
    EXPECT_EQ(log.count("invalid ECU id 2026"), 1);
}
