/*
 * Feeds CAN frames to CanResponse and checks the message it reassembles. A frame is passed to
 * parse as bytes, starting with its length or type byte and without the CAN header; parse returns
 * the bytes it occupied or -1 if it was rejected, and payload returns the message once complete,
 * otherwise nothing. The first table covers short messages, frames out of place and the logged
 * reasons for rejection. The second test builds a message long enough for the four-bit sequence
 * number to wrap and then reorders, repeats and drops frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tracelogger.h"
#include "obd/link/byteconversion.h"
#include "obd/link/canresponse.h"

using namespace obd;

namespace {

// Registers itself as the trace logger for as long as it lives and joins the lines written into
// one string. Use one at a time, since the destructor clears the registration.
class CaptureLogger : public vantrel::TraceLogger {
public:
    CaptureLogger()
    {
        enabled = true;
        vantrel::setTraceLogger(this);
    }
    // Without this the logger registration would outlive the object.
    ~CaptureLogger() override { vantrel::clearTraceLogger(); }
    void write(const std::string& line) override { text += line; }
    std::string text;
};

// "10 14 49 02" -> bytes
ByteVector hex(const std::string& spaced)
{
    std::string digits;
    for (char c : spaced)
        if (c != ' ')
            digits += c;
    ByteVector bytes;
    HexToBytes(ByteVector(digits.begin(), digits.end()), bytes);
    return bytes;
}

// 0x014 declares 20 bytes: six are in this frame and seven in each of the two consecutive frames,
// 6 + 7 + 7 = 20.
const char* const VIN_FF = "10 14 49 02 01 31 47 31";
const char* const VIN_CF1 = "21 4A 43 35 34 34 34 52";
const char* const VIN_CF2 = "22 37 32 35 32 33 36 37";
const char* const VIN = "49 02 01 31 47 31 4A 43 35 34 34 34 52 37 32 35 32 33 36 37";

struct Case {
    const char* name;
    std::vector<const char*> frames; // fed in this order
    // Needs one entry per frame, because the whole vector is compared. A frame of 4 bytes followed
    // by other data gives 4, one padded with zeros gives 8, and a rejected one gives -1.
    std::vector<int> occupied;       // parse result of each frame
    const char* payload;             // expected payload ("" = none)
    const char* log;                 // expected text in the log, or nullptr
};

} // namespace

TEST(CanResponse, FramesToPayloadTable)
{
    // The lengths in the log texts follow from the layout. Sequence number 4 would start at byte 6
    // + 3 * 7 = 27, beyond the 20 declared. A last consecutive frame must bring the 20 - 13 = 7
    // bytes still open, so 3 are not enough.
    const Case cases[] = {
        {"single frame padded with zeros", {"03 41 0D 32 00 00 00 00"}, {8}, "41 0D 32", nullptr},
        {"single frame followed by the next header", {"03 41 0D 32 7E 90 34 1"}, {4}, "41 0D 32", nullptr},
        {"0xCC is not padding", {"02 41 0D CC CC CC CC CC"}, {3}, "41 0D", nullptr},
        {"padding never runs past 8 bytes", {"02 41 0D 00 00 00 00 00 00 00"}, {8}, "41 0D", nullptr},
        {"single frame shorter than declared", {"06 41 00 BE"}, {-1}, "", "Not enough data: 3 vs 6"},
        {"first and consecutive frames", {VIN_FF, VIN_CF1, VIN_CF2}, {8, 8, 8}, VIN, nullptr},
        {"consecutive frames swapped", {VIN_FF, VIN_CF2, VIN_CF1}, {8, 8, 8}, VIN, nullptr},
        {"last consecutive frame missing", {VIN_FF, VIN_CF1}, {8, 8}, "", nullptr},
        {"consecutive frame before first frame", {VIN_CF1}, {-1}, "", "CF received before FF"},
        {"first frame declaring 5 bytes", {"10 05 49 02 01 31 47 31"}, {-1}, "", "Invalid frame length: 5 vs 6"},
        {"short first frame", {"10 14 49 02 01"}, {-1}, "", "Not enough data: 5 vs 8"},
        {"first frame of 6 bytes is complete", {"10 06 49 02 01 31 47 31"}, {8}, "49 02 01 31 47 31", nullptr},
        {"flow control", {"30 00 00"}, {-1}, "", nullptr},
        {"empty frame", {""}, {-1}, "", nullptr},
        {"consecutive frame beyond the message",
         {VIN_FF, "24 00 00 00 00 00 00 00"},
         {8, -1},
         "",
         "Too much data incoming (27) vs length info (20)"},
        {"short last consecutive frame", {VIN_FF, VIN_CF1, "22 37 32 35"}, {8, 8, -1}, "", "Not enough data: 3 vs 7"},
        // A repeated frame is ignored and never counted: with the last frame
        // missing the message stays incomplete instead of coming out with a hole.
        {"repeated frame and a missing one", {VIN_FF, VIN_CF1, VIN_CF1}, {8, 8, 8}, "", nullptr},
        {"repeated frame", {VIN_FF, VIN_CF1, VIN_CF1, VIN_CF2}, {8, 8, 8, 8}, VIN, nullptr},
        // A new first frame starts over: its own consecutive frames must all come.
        {"new first frame restarts", {VIN_FF, VIN_CF1, VIN_FF, VIN_CF2}, {8, 8, 8, 8}, "", nullptr},
        {"restarted message completes",
         {VIN_FF, VIN_CF1, "10 0D 49 02 01 31 47 31", "21 41 42 43 44 45 46 47"},
         {8, 8, 8, 8},
         "49 02 01 31 47 31 41 42 43 44 45 46 47",
         nullptr},
        // A rejected single frame leaves the message in hand as it was (13 of 20
        // bytes here), so its declared length cannot make a holed buffer complete.
        {"rejected single frame changes nothing",
         {VIN_FF, VIN_CF1, "0D 41"},
         {8, 8, -1},
         "",
         "Not enough data: 1 vs 13"},
        {"single frame replaces a message in hand", {VIN_FF, VIN_CF1, "02 41 0D"}, {8, 8, 3}, "41 0D", nullptr},
        {"consecutive frame after a single frame", {"02 41 0D", VIN_CF1}, {3, -1}, "41 0D", "CF received before FF"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new logger and response for each case keep text and half-built messages from leaking
        // into the next one.
        CaptureLogger logger;
        CanResponse response;
        std::vector<int> occupied;
        for (const char* frame : c.frames)
            occupied.push_back(response.parse(hex(frame)));
        EXPECT_EQ(occupied, c.occupied);
        EXPECT_EQ(response.payload(), hex(c.payload));
        // A null log means that the log is not checked, not that it must be empty.
        if (c.log) {
            EXPECT_NE(logger.text.find(c.log), std::string::npos) << logger.text;
        }
    }
}

namespace {

// A message of `frames` consecutive frames with distinct data bytes.
struct LongMessage {
    // Keep the message below 256 bytes if its data is to stay distinct, since the byte values
    // repeat after that. With 20 frames it has 6 + 7 * 20 = 146 bytes.
    explicit LongMessage(std::size_t frames)
    {
        const std::size_t length = 6 + 7 * frames;
        for (std::size_t i = 0; i < length; ++i)
            data.push_back(static_cast<unsigned char>(i + 1));
        // The length takes twelve bits, its top four sharing a byte with the frame type: 146 is
        // 0x092 and gives 10 92.
        first = {static_cast<unsigned char>(0x10 | (length >> 8)), static_cast<unsigned char>(length & 0xFF)};
        first.insert(first.end(), data.begin(), data.begin() + 6);
        for (std::size_t k = 0; k < frames; ++k) {
            // Sequence numbers start at 1 and keep four bits, so index 14 carries 15, index 15
            // carries 0 and index 16 carries 1 again.
            ByteVector frame{static_cast<unsigned char>(0x20 | ((k + 1) & 0x0F))};
            // Copies the seven bytes from 6 + 7k; for the last of 20 frames that is 139 to 145,
            // the exact end of the data.
            frame.insert(frame.end(), data.begin() + 6 + 7 * k, data.begin() + 13 + 7 * k);
            consecutive.push_back(frame);
        }
    }
    ByteVector data;
    ByteVector first;
    std::vector<ByteVector> consecutive;
};

} // namespace

TEST(CanResponse, SequenceNumbersWrapOverLongMessages)
{
    const LongMessage message(20); // the 16th frame carries SN 0, the 17th SN 1 again
    struct Order {
        const char* name;
        std::vector<std::size_t> frames; // indexes into the consecutive frames
        bool complete;
    };
    std::vector<std::size_t> inOrder;
    for (std::size_t k = 0; k < 20; ++k)
        inOrder.push_back(k);
    std::vector<std::size_t> swapped = inOrder;
    // Exchanges the frames with sequence numbers 0 and 1, so the later block arrives first.
    std::swap(swapped[15], swapped[16]);
    std::vector<std::size_t> repeated = inOrder;
    repeated.insert(repeated.begin() + 1, 0);  // frame 0 again, just after itself
    // Position 10 is just after frame 8. The repeat carries sequence number 4, as frame 19 does,
    // and must not be taken for that one.
    repeated.insert(repeated.begin() + 10, 3); // and a late repeat of frame 3
    std::vector<std::size_t> holed = repeated;
    // The two repeats shift frame 16 to position 18. The list still has 21 entries for 20 frames,
    // so counting arrivals would wrongly call the message complete.
    holed.erase(holed.begin() + 18); // frame 16, which carries SN 1 like frame 0

    const Order orders[] = {
        {"in order", inOrder, true},
        {"across the wrap swapped", swapped, true},
        {"with repeats", repeated, true},
        {"with repeats and the frame of the repeated SN missing", holed, false},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        CanResponse response;
        ASSERT_EQ(response.parse(message.first), 8);
        // Repeats also return 8, so the return value does not reveal them; only the payload shows
        // whether a gap remains.
        for (std::size_t k : order.frames)
            ASSERT_EQ(response.parse(message.consecutive[k]), 8) << "frame " << k;
        EXPECT_EQ(response.payload(), order.complete ? message.data : ByteVector());
    }
}
