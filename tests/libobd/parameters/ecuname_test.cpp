/*
 * Checks how EcuName turns the answer to request 09 0A into an acronym, a name and a full name.
 * CanAnswer() builds one block of 23 bytes, LegacyAnswer() frames of 7 or 8 bytes carrying 4 data
 * bytes each; Decode() gives an answer to a new query and ECU and returns what the getters say.
 * The full name is not sent: it is looked up from the acronym. The last test goes through update()
 * with two ECUs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/ecuname.h"

using namespace obd;
using namespace obd::test;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s, std::size_t length)
{
    Bytes out(s.begin(), s.end());
    // Pads with zeros or cuts to the exact field size: ECM in a field of 4 becomes 45 43 4D 00.
    out.resize(length, 0x00);
    return out;
}

// 49 0A, the item count, 4 acronym bytes, a separator and 15 name bytes.
Bytes CanAnswer(const std::string& acronym, const std::string& name, uint8_t separator = '-')
{
    // The parts add up to 3 + 4 + 1 + 15 = 23 bytes, the least a CAN answer may have.
    Bytes answer{0x49, 0x0A, 0x01};
    for (uint8_t b : text(acronym, 4))
        answer.push_back(b);
    answer.push_back(separator);
    for (uint8_t b : text(name, 15))
        answer.push_back(b);
    return answer;
}

// Legacy frames 49 0A, sequence number, four data bytes (and a checksum).
Bytes LegacyAnswer(const std::string& content, bool checksum, std::vector<uint8_t> sequence = {1, 2, 3, 4, 5})
{
    const Bytes data = text(content, 20);
    Bytes answer;
    for (std::size_t frame = 0; frame < sequence.size(); ++frame) {
        answer.insert(answer.end(), {0x49, 0x0A, sequence[frame]});
        for (std::size_t i = 0; i < 4; ++i) {
            // The data follows the frame's place in the list, not its sequence number, and starts
            // over after five frames: the sixth carries bytes 0 to 3 again.
            answer.push_back(data[(frame % 5) * 4 + i]);
        }
        if (checksum) {
            answer.push_back(0xAA);
        }
    }
    return answer;
}

struct Decoded {
    bool accepted;
    std::string acronym;
    std::string name;
    std::string full;
};

Decoded Decode(TransportProtocol protocol, const Bytes& answer)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    ecu->setTransportProtocol(protocol);
    EcuName query;
    const bool accepted = query.setResponseData(ecu, answer);
    // The getters run even when the answer was refused, so a refusal leads to three messages about
    // the missing ECU, which the short CAN answer test counts.
    return {accepted, query.ecuAcronym(*ecu), query.description(*ecu), query.fullDescription(*ecu)};
}

} // namespace

TEST(EcuName, RequestAndTimeout)
{
    EcuName query;
    EXPECT_EQ(query.getRequestData(), (Bytes{0x09, 0x0A}));
    EXPECT_EQ(query.timeout(), 2500u);
}

TEST(EcuName, CanAnswerGivesAcronymNameAndFullName)
{
    LogCapture log;
    const Decoded d = Decode(TP_CAN_11BIT, CanAnswer(std::string("ECM"), "EngineControl"));
    EXPECT_TRUE(d.accepted);
    EXPECT_EQ(d.acronym, "ECM");
    EXPECT_EQ(d.name, "EngineControl");
    EXPECT_EQ(d.full, "Engine Control Module");
    EXPECT_TRUE(log.texts().empty());
}

TEST(EcuName, CanAnswerDropsUnprintableBytesIgnoresExtraBytesAndTheSeparator)
{
    LogCapture log;
    // The literals are split because a hex escape takes in all hex digits that follow: \x01CM
    // would swallow the C, and \x7Fbox the b.
    Bytes answer = CanAnswer("T\x01"
                             "CM",
                             "Gear\x7F"
                             "box",
                             'x');
    answer.push_back('Z');
    const Decoded d = Decode(TP_CAN_29BIT, answer);
    EXPECT_TRUE(d.accepted);
    EXPECT_EQ(d.acronym, "TCM");
    EXPECT_EQ(d.name, "Gearbox");
    EXPECT_EQ(d.full, "Transmission Control Module");
    EXPECT_TRUE(log.texts().empty());
}

TEST(EcuName, ShortCanAnswerIsRejectedAndLeavesNoEntry)
{
    LogCapture log;
    Bytes answer = CanAnswer("ECM", "EngineControl");
    answer.resize(22);
    const Decoded d = Decode(TP_CAN_11BIT, answer);
    EXPECT_FALSE(d.accepted);
    EXPECT_EQ(log.count("Invalid number of data bytes: 22"), 1);
    EXPECT_EQ(d.acronym, "");
    EXPECT_EQ(log.count("invalid ECU id 2024"), 3); // acronym, name, and the full name's acronym
}

TEST(EcuName, FullNameTakesTheFirstRowContainedInTheAcronym)
{
    struct Row {
        const char* acronym;
        const char* full;
    };
    // The search is for a table entry inside the acronym, so ECM1 still finds ECM. ABSC also
    // contains BSC, so the anti-lock row has to come earlier in the table. No match and an empty
    // acronym give an empty text.
    const Row rows[] = {
        {"ECM1", "Engine Control Module"},
        {"ABSC", "Anti-Lock Brake System (ABS) Control Module"},
        {"BSC", "Brake System Control Module"},
        {"4WD", "Four-Wheel Drive Clutch Control Module"},
        {"VTM", "Vehicle Thermal Management Control Module"},
        {"XYZ", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Decode(TP_CAN_11BIT, CanAnswer(row.acronym, "Name")).full, row.full) << row.acronym;
    }
}

TEST(EcuName, LegacyAnswersOfFiveFramesWithOrWithoutChecksum)
{
    struct Row {
        const char* what;
        Bytes answer;
    };
    // 35 and 40 are five frames of 7 and of 8 bytes. In the third row, frames six to ten all claim
    // sequence number 1; if they were used, the last one, all zeros, would wipe the acronym.
    const Row rows[] = {
        {"35 bytes", LegacyAnswer("PCM\0-Powertrain"s, false)},
        {"40 bytes with checksum", LegacyAnswer("PCM\0-Powertrain"s, true)},
        {"70 bytes, first five frames used", LegacyAnswer("PCM\0-Powertrain"s, false, {1, 2, 3, 4, 5, 1, 1, 1, 1, 1})},
    };
    for (const Row& row : rows) {
        LogCapture log;
        const Decoded d = Decode(TP_ISO_9141, row.answer);
        EXPECT_TRUE(d.accepted) << row.what;
        EXPECT_EQ(d.acronym, "PCM") << row.what;
        EXPECT_EQ(d.name, "Powertrain") << row.what;
        EXPECT_EQ(d.full, "Powertrain Control Module") << row.what;
        EXPECT_TRUE(log.texts().empty()) << row.what;
    }
}

TEST(EcuName, LegacyFramesArePlacedBySequenceNumber)
{
    // The same content, frames sent in the order 5, 4, 3, 2, 1.
    const Bytes data = text(std::string("ECM") + '\0' + "-EngineCtl", 20);
    Bytes answer;
    for (int seq = 5; seq >= 1; --seq) {
        answer.insert(answer.end(), {0x49, 0x0A, static_cast<uint8_t>(seq)});
        // Sequence number n carries the 4 bytes from (n - 1) * 4 on, so frame 5 comes first with
        // bytes 16 to 19 and the result depends on the numbers, not on arrival.
        answer.insert(answer.end(), data.begin() + (seq - 1) * 4, data.begin() + seq * 4);
    }
    const Decoded d = Decode(TP_J1850, answer);
    EXPECT_TRUE(d.accepted);
    EXPECT_EQ(d.acronym, "ECM");
    EXPECT_EQ(d.name, "EngineCtl");
}

TEST(EcuName, LegacyMalformedAnswersAreRejected)
{
    struct Row {
        const char* what;
        Bytes answer;
        const char* line;
    };
    Bytes shortAnswer = LegacyAnswer("ECM-Engine", false);
    shortAnswer.pop_back();
    Bytes badSignature = LegacyAnswer("ECM-Engine", false);
    // Byte 14 opens the third 7-byte frame, so checking the signature of the first frame alone
    // would miss this.
    badSignature[14] = 0x48;
    // 34 bytes divide by neither 7 nor 8. Sequence numbers run from 1 to 5, as each picks a 4-byte
    // place in the 20 data bytes; 0, 6 and 255 point outside.
    const Row rows[] = {
        {"length", shortAnswer, "Invalid number of data bytes: 34"},
        {"signature", badSignature, "Invalid data received; signature mismatch"},
        {"sequence number 0", LegacyAnswer("ECM-Engine", false, {1, 2, 0, 4, 5}), "Invalid sequence number: 0"},
        {"sequence number 6", LegacyAnswer("ECM-Engine", true, {1, 2, 3, 4, 6}), "Invalid sequence number: 6"},
        {"sequence number 255", LegacyAnswer("ECM-Engine", false, {255, 2, 3, 4, 5}), "Invalid sequence number: 255"},
    };
    for (const Row& row : rows) {
        LogCapture log;
        const Decoded d = Decode(TP_KWP2000, row.answer);
        EXPECT_FALSE(d.accepted) << row.what;
        EXPECT_EQ(log.count(row.line), 1) << row.what;
        EXPECT_EQ(d.acronym, "") << row.what;
    }
}

TEST(EcuName, MissingHyphenIsLoggedOnLegacyBusesOnly)
{
    {
        LogCapture log;
        // The byte after the four acronym bytes is x here. The name is still read from the byte
        // after that, so the missing hyphen costs a log line and no more.
        const Decoded d = Decode(TP_ISO_9141, LegacyAnswer(std::string("ECM") + '\0' + "xEngine", false));
        EXPECT_TRUE(d.accepted);
        EXPECT_EQ(d.name, "Engine");
        EXPECT_EQ(log.count("No delimeter found!"), 1);
    }
    {
        LogCapture log;
        const Decoded d = Decode(TP_CAN_11BIT, CanAnswer("ECM", "Engine", 'x'));
        EXPECT_TRUE(d.accepted);
        EXPECT_EQ(d.name, "Engine");
        EXPECT_TRUE(log.texts().empty());
    }
}

TEST(EcuName, LegacyKeepsUnprintableBytesButDropsNul)
{
    // On CAN the \x01 would be dropped; here it stays, and the NUL bytes go, even the one in the
    // middle of the name.
    const Decoded d = Decode(TP_ISO_9141, LegacyAnswer("E\x01M\0-Eng\0ine"s, false));
    EXPECT_EQ(d.acronym, "E\x01M");
    EXPECT_EQ(d.name, "Engine");
}

TEST(EcuName, UpdateKeepsEachAnsweringEcu)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto first = std::make_shared<FakeEcu>(0x7E8);
    auto second = std::make_shared<FakeEcu>(0x7E9);
    proxy->addEcu(first);
    proxy->addEcu(second);
    proxy->script({0x09, 0x0A}, {{0x7E8, CanAnswer("ECM", "EngineControl")}, {0x7E9, CanAnswer("TCM", "Gearbox")}});
    EcuName query;
    // ASSERT, because the checks below need both answers stored.
    ASSERT_EQ(query.update(proxy), TR_SUCCESS);
    EXPECT_EQ(query.ecuAcronym(*first), "ECM");
    EXPECT_EQ(query.ecuAcronym(*second), "TCM");
    EXPECT_EQ(query.fullDescription(*second), "Transmission Control Module");
}
