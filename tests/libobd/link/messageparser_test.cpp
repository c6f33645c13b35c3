/*
 * Feeds adapter text to MessageParser::parseResponseMessage and checks its return value, the
 * payloads it files by ECU id and, in the first test, what it logs. Input goes through answer(),
 * which drops spaces but keeps line breaks, because the parser's result depends on whether frames
 * stand on lines of their own. Expected payloads are spaced hex and go through hex(), so whole
 * maps are compared and an extra ECU fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/tracelogger.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/link/messageparser.h"

using namespace obd;

namespace {

// Registers itself as the trace logger for as long as it lives. The destructor clears the
// registration and puts no earlier logger back, so two of these must not overlap.
class ParserCaptureLogger : public vantrel::TraceLogger {
public:
    ParserCaptureLogger()
    {
        enabled = true;
        vantrel::setTraceLogger(this);
    }
    ~ParserCaptureLogger() override { vantrel::clearTraceLogger(); }
    void write(const std::string& line) override { text += line; }
    std::string text;
};

// The answer as the driver hands it: spaces removed, line breaks kept.
ByteVector answer(const std::string& spaced)
{
    ByteVector text;
    // Only the space character goes; \r, \n and letters outside hex stay. "7E8 03" becomes the
    // five characters 7E803: an 11-bit id leaves an odd digit count, so the text cannot be turned
    // into bytes before the id is cut off.
    for (char c : spaced)
        if (c != ' ')
            text.push_back(static_cast<unsigned char>(c));
    return text;
}

ByteVector hex(const std::string& spaced)
{
    ByteVector bytes;
    HexToBytes(answer(spaced), bytes);
    return bytes;
}

using Responses = std::map<unsigned, ByteVector>;

// The protocol is an int so that rows can carry numbers such as -1, cast later. The text is a bare
// pointer, so strings passed by c_str() must outlive the table. The expected map leads from ECU id
// to payload in spaced hex.
struct Case {
    const char* name;
    int protocol;
    const char* text;
    bool result;
    std::map<unsigned, const char*> expected;
    const char* log; // expected text in the log, or nullptr
};

// A three-frame answer: 10 14 announces 0x014 = 20 bytes, of which the first frame carries 6 and
// the frames numbered 21 and 22 carry 7 each, 6 + 7 + 7 = 20.
const std::string VIN_7E8 = "7E8 10 14 49 02 01 31 47 31\n"
                            "7E8 21 4A 43 35 34 34 34 52\n"
                            "7E8 22 37 32 35 32 33 36 37\n";
const char* const VIN = "49 02 01 31 47 31 4A 43 35 34 34 34 52 37 32 35 32 33 36 37";

} // namespace

TEST(MessageParser, AnswersTable)
{
    // The frames of two ECUs alternate, and 7E9 finishes before 7E8 does, so the parser has to
    // gather by id and not by position.
    const std::string twoVins = "7E8 10 14 49 02 01 31 47 31\n"
                                "7E9 10 14 49 02 01 57 30 4C\n"
                                "7E8 21 4A 43 35 34 34 34 52\n"
                                "7E9 21 30 30 30 30 34 33 4D\n"
                                "7E9 22 42 35 34 31 33 32 36\n"
                                "7E8 22 37 32 35 32 33 36 37\n";
    // In the first group the frame ends must be found from the bytes alone. For KWP2000, 86 F1 11
    // names 6 data bytes and ECU 0x11; with only 41 00 after it the log says 2 vs 6. 0xCC padding
    // is taken for an id CCC, which costs a log message but not the first payload. On 29-bit CAN
    // the top three bits are masked off: F8DAF118 becomes 18DAF118. In the second group line
    // breaks bound the frames, so data that looks like a header does no harm and a bad line is
    // skipped alone.
    const Case cases[] = {
        // Frames running together (no line breaks).
        {"CAN two ECUs",
         TP_CAN_11BIT,
         "7E8 06 41 00 BE 3F B8 13 00 7E9 06 41 00 98 18 80 01 00",
         true,
         {{0x7E8, "41 00 BE 3F B8 13"}, {0x7E9, "41 00 98 18 80 01"}},
         nullptr},
        {"CAN unpadded frame then the next header",
         TP_CAN_11BIT,
         "7E8 06 41 00 BE 3F B8 13 7E9 03 41 0D 32 00 00 00 00",
         true,
         {{0x7E8, "41 00 BE 3F B8 13"}, {0x7E9, "41 0D 32"}},
         nullptr},
        {"CAN padding 0xCC read as a frame of 0xCCC",
         TP_CAN_11BIT,
         "7E8 03 41 0D 32 CC CC CC CC",
         true,
         {{0x7E8, "41 0D 32"}},
         "Failed to parse message payload"},
        {"CAN 29-bit", TP_CAN_29BIT, "18DAF110 03 41 0D 32 00 00 00 00", true, {{0x18DAF110, "41 0D 32"}}, nullptr},
        {"CAN 29-bit with the top bits set",
         TP_CAN_29BIT,
         "F8DAF118 03 41 0D 32 00 00 00 00",
         true,
         {{0x18DAF118, "41 0D 32"}},
         nullptr},
        {"CAN first frame without its consecutive frames",
         TP_CAN_11BIT,
         "7E8 10 14 49 02 01 31 47 31",
         false,
         {},
         nullptr},
        {"CAN too short for an id", TP_CAN_11BIT, "7E", false, {}, "Failed to extract ECU id"},
        {"CAN 29-bit too short for an id", TP_CAN_29BIT, "18DAF1", false, {}, "Failed to extract ECU id"},
        {"CAN id without a frame", TP_CAN_11BIT, "7E8", false, {}, "Failed to extract message payload"},
        {"KWP2000 check byte dropped",
         TP_KWP2000,
         "86 F1 11 41 00 BE 3F B8 13 C5",
         true,
         {{0x11, "41 00 BE 3F B8 13"}},
         nullptr},
        {"KWP2000 two frames, the last without check byte",
         TP_KWP2000,
         "83 F1 11 41 0D 32 C5 83 F1 12 41 0D 40",
         true,
         {{0x11, "41 0D 32"}, {0x12, "41 0D 40"}},
         nullptr},
        {"KWP2000 length beyond the data keeps earlier frames",
         TP_KWP2000,
         "86 F1 11 41 00 BE 3F B8 13 C5 86 F1 12 41 00",
         true,
         {{0x11, "41 00 BE 3F B8 13"}},
         "Not enough data: 2 vs 6"},
        {"KWP2000 length beyond the data alone", TP_KWP2000, "86 F1 11 41 00", false, {}, "Not enough data: 2 vs 6"},
        {"KWP2000 trailing bytes",
         TP_KWP2000,
         "83 F1 11 41 0D 32 C5 83 F1",
         true,
         {{0x11, "41 0D 32"}},
         "Not enough data left: 2"},
        {"J1850 frames cut at the next header, check bytes kept",
         TP_J1850,
         "48 6B 10 41 00 BE 3F B8 13 9A 48 6B 10 41 20 80 00 00 00 12",
         true,
         {{0x10, "41 00 BE 3F B8 13 9A 41 20 80 00 00 00 12"}},
         nullptr},
        {"ISO 9141 two ECUs",
         TP_ISO_9141,
         "48 6B 10 41 0D 32 F5 48 6B 18 41 0D 32 FD",
         true,
         {{0x10, "41 0D 32 F5"}, {0x18, "41 0D 32 FD"}},
         nullptr},
        {"ISO 9141 fewer than 4 bytes", TP_ISO_9141, "48 6B 10", false, {}, "Not enought data left: 3"},
        {"J1850 empty", TP_J1850, "", false, {}, "Not enought data left: 0"},
        {"protocol 5", 5, "7E8 03 41 0D 32", false, {}, nullptr},
        {"protocol -1", -1, "7E8 03 41 0D 32", false, {}, nullptr},

        // One frame per line.
        {"CAN lines padded with 0xCC keep later ECUs",
         TP_CAN_11BIT,
         "7E8 03 41 0D 32 CC CC CC CC\n7E9 03 41 0D 33 CC CC CC CC\n7EA 03 41 0D 34 CC CC CC CC",
         true,
         {{0x7E8, "41 0D 32"}, {0x7E9, "41 0D 33"}, {0x7EA, "41 0D 34"}},
         nullptr},
        {"CAN line data that looks like a header",
         TP_CAN_11BIT,
         "7E8 06 41 00 7E 90 64 CC 00\r\n7E9 02 41 00\r\n",
         true,
         {{0x7E8, "41 00 7E 90 64 CC"}, {0x7E9, "41 00"}},
         nullptr},
        {"CAN multi-frame VIN", TP_CAN_11BIT, VIN_7E8.c_str(), true, {{0x7E8, VIN}}, nullptr},
        {"CAN two ECUs' frames interleaved",
         TP_CAN_11BIT,
         twoVins.c_str(),
         true,
         {{0x7E8, VIN}, {0x7E9, "49 02 01 57 30 4C 30 30 30 30 34 33 4D 42 35 34 31 33 32 36"}},
         nullptr},
        {"CAN 29-bit lines",
         TP_CAN_29BIT,
         "18DAF110 10 0B 49 04 01 41 42 43\n18DAF110 21 44 45 46 47 48 AA AA\n18DAF11A 03 41 0D 32",
         true,
         {{0x18DAF110, "49 04 01 41 42 43 44 45 46 47 48"}, {0x18DAF11A, "41 0D 32"}},
         nullptr},
        {"CAN unreadable line skipped",
         TP_CAN_11BIT,
         "7E8 03 41 0D 32\n7E\n7EA 20 00\n7E9 03 41 0D 33",
         true,
         {{0x7E8, "41 0D 32"}, {0x7E9, "41 0D 33"}},
         "Failed to extract ECU id"},
        {"CAN consecutive frame cut short by its line",
         TP_CAN_11BIT,
         "7E8 10 14 49 02 01 31 47 31\n7E8 21 4A 43 35 34 34 34 52\n7E8 22 37 32\n7E9 02 41 00",
         true,
         {{0x7E9, "41 00"}},
         "Not enough data: 2 vs 7"},
        {"CAN repeated frame with the last one missing",
         TP_CAN_11BIT,
         "7E8 10 14 49 02 01 31 47 31\n7E8 21 4A 43 35 34 34 34 52\n7E8 21 4A 43 35 34 34 34 52\n",
         false,
         {},
         nullptr},
        {"CAN only empty lines", TP_CAN_11BIT, "\r\n\r\n", false, {}, nullptr},
        {"J1850 line data that looks like a header",
         TP_J1850,
         "48 6B 10 49 02 01 48 6B 10 31 9A\n48 6B 10 49 02 02 47 31 4A 43 C0\n48 6B 18 41 00 BE 3F B8 13 9B",
         true,
         {{0x10, "49 02 01 48 6B 10 31 9A 49 02 02 47 31 4A 43 C0"}, {0x18, "41 00 BE 3F B8 13 9B"}},
         nullptr},
        {"ISO 9141 short line skipped",
         TP_ISO_9141,
         "48 6B\n48 6B 10 41 0D 32 F5",
         true,
         {{0x10, "41 0D 32 F5"}},
         "Not enought data left: 2"},
        {"KWP2000 lines",
         TP_KWP2000,
         "83 F1 11 41 0D 32 C5\n86 F1 12 41 00 BE 3F B8 13 C6\n",
         true,
         {{0x11, "41 0D 32"}, {0x12, "41 00 BE 3F B8 13"}},
         nullptr},
        {"KWP2000 short line skipped",
         TP_KWP2000,
         "86 F1 11 41 00\n83 F1 12 41 0D 40 D3",
         true,
         {{0x12, "41 0D 40"}},
         "Not enough data: 2 vs 6"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each row before the parser runs, so its text holds nothing from the row
        // before.
        ParserCaptureLogger logger;
        Responses out;
        EXPECT_EQ(MessageParser::parseResponseMessage(static_cast<TransportProtocol>(c.protocol), answer(c.text), out),
                  c.result);
        Responses expected;
        for (const auto& [id, payload] : c.expected)
            expected[id] = hex(payload);
        // Rows that expect false have an empty expected map, so this also shows that a failed
        // parse adds nothing.
        EXPECT_EQ(out, expected);
        if (c.log) {
            EXPECT_NE(logger.text.find(c.log), std::string::npos) << logger.text;
        } else {
            // A row without log text does not ask for silence: other messages may appear, just
            // none containing FATAL.
            EXPECT_EQ(logger.text.find("FATAL"), std::string::npos) << logger.text;
        }
    }
}

// Starts from a map that already holds a payload for 0x7E8. A new payload replaces the one under
// the same id and is not appended to it, other ids stay, and a false result leaves the map as it
// was.
TEST(MessageParser, MergesIntoTheCallersMapOnlyWhenAPayloadWasMade)
{
    // Differs from the new payload 41 0D 32 in its last byte, so a replaced entry can be told from
    // a kept one.
    const ByteVector old = hex("41 0D 00");
    struct Row {
        int protocol;
        const char* text;
        bool result;
        std::map<unsigned, const char*> expected;
    };
    // Here the expected map includes the old entry: the KWP2000 row gains 0x11 and still has
    // 0x7E8, while the lone first frame, which announces 20 bytes and brings 6, changes nothing.
    const Row rows[] = {
        {TP_CAN_11BIT, "7E8 03 41 0D 32\n7E9 03 41 0D 33", true, {{0x7E8, "41 0D 32"}, {0x7E9, "41 0D 33"}}},
        {TP_CAN_11BIT, "7E8 10 14 49 02 01 31 47 31", false, {{0x7E8, "41 0D 00"}}},
        {TP_KWP2000, "83 F1 11 41 0D 32 C5", true, {{0x7E8, "41 0D 00"}, {0x11, "41 0D 32"}}},
        {TP_ISO_9141, "48 6B", false, {{0x7E8, "41 0D 00"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Responses out{{0x7E8, old}};
        EXPECT_EQ(
            MessageParser::parseResponseMessage(static_cast<TransportProtocol>(row.protocol), answer(row.text), out),
            row.result);
        Responses expected;
        for (const auto& [id, payload] : row.expected)
            expected[id] = hex(payload);
        EXPECT_EQ(out, expected);
    }
}

// The adapter's status lines share the answer with the frames when line
// breaks separate them; none of them is a frame, so none makes an ECU.
TEST(MessageParser, StatusLinesBesideAFrameAreNoFrames)
{
    // Several of these contain hex digits once spaces are gone: ACTALERT opens with AC and
    // ELM327v1.5 holds 327, so finding hex digits is not enough to recognise a frame.
    const char* const statusLines[] = {
        "SEARCHING...", "BUS INIT: ...OK", "BUS INIT: ...", "BUS INIT:", "ELM327 v1.5", "OK",
        "ACT ALERT",    "LP ALERT",        "LV RESET",      "STOPPED",   "?",           ">",
    };
    struct Frame {
        int protocol;
        const char* text;
        unsigned id;
        const char* payload;
    };
    // The payloads follow the framing of the bus: F5 stays for ISO 9141 and J1850, C5 is dropped
    // for KWP2000. The spaces in 18 DA F1 10 vanish in answer(), leaving an eight-digit id.
    const Frame frames[] = {
        {TP_CAN_11BIT, "7E8 03 41 0D 32", 0x7E8, "41 0D 32"},
        {TP_CAN_29BIT, "18 DA F1 10 03 41 0D 32", 0x18DAF110, "41 0D 32"},
        {TP_ISO_9141, "48 6B 10 41 0D 32 F5", 0x10, "41 0D 32 F5"},
        {TP_J1850, "48 6B 10 41 0D 32 F5", 0x10, "41 0D 32 F5"},
        {TP_KWP2000, "83 F1 11 41 0D 32 C5", 0x11, "41 0D 32"},
    };
    for (const Frame& frame : frames) {
        for (const char* status : statusLines) {
            for (const bool before : {true, false}) {
                // A lone \r is the separator here, where the answers table uses \n and \r\n. The
                // first operand has to be a std::string, since two char pointers cannot be added.
                const std::string text = before ? std::string(status) + "\r" + frame.text + "\r"
                                                : std::string(frame.text) + "\r" + status + "\r";
                SCOPED_TRACE(text);
                Responses out;
                EXPECT_TRUE(MessageParser::parseResponseMessage(static_cast<TransportProtocol>(frame.protocol),
                                                                answer(text), out));
                // The extra parentheses keep the comma inside the braces from splitting the
                // macro's arguments.
                EXPECT_EQ(out, (Responses{{frame.id, hex(frame.payload)}}));
            }
        }
        // A status line alone is no answer.
        Responses out;
        // Uses a map of its own, so the check for emptiness sees what this call alone put there.
        EXPECT_FALSE(MessageParser::parseResponseMessage(static_cast<TransportProtocol>(frame.protocol),
                                                         answer("BUS INIT: ...OK\r"), out));
        EXPECT_TRUE(out.empty());
    }
}
