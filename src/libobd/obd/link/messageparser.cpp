/*
 * Turns the hex text of an adapter answer into payload bytes per control unit.
 * parseResponseMessage drops status lines when the text has line breaks, then picks a frame reader
 * by protocol. The KWP and ISO/J1850 readers append data under the frame's source byte, while the
 * CAN reader hands each frame to the CanResponse kept for its id and asks that for the payload at
 * the end. Each reader takes one frame per line where there are line breaks; otherwise it walks
 * the run-together text, where the end of one frame gives the start of the next.
 */
#include "obd/link/messageparser.h"

#include <algorithm>
#include <sstream>

#include "common/tracelogger.h"
#include "obd/link/canresponse.h"

namespace obd {

namespace {

// A CAN frame never occupies more than 16 bytes (a single frame declaring 15
// data bytes); converting more of the text would not change how it is read.
constexpr std::size_t MAX_FRAME_CHARS = 32;

bool isSeparator(unsigned char c)
{
    return c == '\n' || c == '\r';
}

bool hasSeparator(const ByteVector& text)
{
    return std::any_of(text.begin(), text.end(), isSeparator);
}

// Calls `frame(begin, end)` for every non-empty line of the text.
template <typename Frame>
void forEachLine(const ByteVector& text, Frame frame)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        // The two characters of a "\r\n" pair enclose an empty stretch, which is skipped here, so
        // callers never get begin equal to end.
        if (end > begin)
            frame(begin, end);
        begin = end + 1;
    }
}

void convert(const ByteVector& text, std::size_t begin, std::size_t end, ByteVector& hex, ByteVector& bytes)
{
    // Both buffers belong to the caller and are refilled on each call, so bytes must be used or
    // copied before the next one.
    hex.assign(text.begin() + static_cast<std::ptrdiff_t>(begin), text.begin() + static_cast<std::ptrdiff_t>(end));
    bytes.clear();
    HexToBytes(hex, bytes);
}

void append(ByteVector& to, const ByteVector& from, std::size_t position, std::size_t count)
{
    const auto first = from.begin() + static_cast<std::ptrdiff_t>(position);
    to.insert(to.end(), first, first + static_cast<std::ptrdiff_t>(count));
}

bool isHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A line that can be a frame: hex digits only, or the line number of a
// multi-frame answer without headers ("0:", "1:" ...) and hex digits.
bool isFrameLine(const ByteVector& text, std::size_t begin, std::size_t end)
{
    // "0:4902" passes: digits, a colon, digits. "BUS INIT: ...OK" stops at the U, and a line that
    // starts with a colon fails because a line number must come before it. A space also fails the
    // line.
    std::size_t position = begin;
    while (position < end && isHexDigit(text[position]))
        ++position;
    if (position < end && text[position] == ':' && position > begin)
        ++position;
    while (position < end && isHexDigit(text[position]))
        ++position;
    return position == end;
}

// The frames of an answer with line breaks, without the adapter's status
// lines ("SEARCHING...", "BUS INIT: ...OK", "ELM327 v1.5" after a restart
// ...): read as frames, those would make ECUs that do not exist.
ByteVector withoutStatusLines(const ByteVector& text)
{
    ByteVector frames;
    frames.reserve(text.size());
    forEachLine(text, [&](std::size_t begin, std::size_t end) {
        if (!isFrameLine(text, begin, end))
            return;
        frames.insert(frames.end(), text.begin() + static_cast<std::ptrdiff_t>(begin),
                      text.begin() + static_cast<std::ptrdiff_t>(end));
        // Each kept line gets its break back, so the readers still find a separator and go line by
        // line, even when a single frame is left.
        frames.push_back('\n');
    });
    return frames;
}

std::string rawAnswer(TransportProtocol protocol, const ByteVector& text)
{
    std::ostringstream out;
    // The hex switch comes after the protocol, which is therefore printed in decimal, and the
    // bytes in hex. The cast below keeps a byte from being printed as a character.
    out << "Failed MessageParser::parseResponseMessage (protocol:" << static_cast<int>(protocol) << std::hex;
    for (unsigned char c : text)
        out << ", 0x" << static_cast<unsigned>(c);
    out << ")";
    return out.str();
}

} // namespace

bool MessageParser::parseResponseMessage(TransportProtocol protocol, const ByteVector& text,
                                         std::map<unsigned, ByteVector>& responses)
{
    try {
        ByteVector frames;
        // Text without a break goes to the reader unfiltered. Frames stays empty only in that
        // case, which is how the choice of input below tells the two apart.
        if (hasSeparator(text)) {
            frames = withoutStatusLines(text);
            if (frames.empty())
                return false;
        }
        const ByteVector& input = frames.empty() ? text : frames;
        switch (protocol) {
        case TP_ISO_9141:
        case TP_J1850:
        case TP_KWP2000: {
            // Collected apart from the caller's map, so an answer without any payload leaves
            // responses untouched.
            Payloads payloads;
            const bool found =
                protocol == TP_KWP2000 ? parseKwpMessages(input, payloads) : parseIsoJ1850Messages(input, payloads);
            if (!found)
                return false;
            // Replaces what the map held for this control unit; entries of units that did not
            // answer now stay as they were.
            for (auto& [id, payload] : payloads)
                responses[id] = std::move(payload);
            return true;
        }
        case TP_CAN_11BIT:
        case TP_CAN_29BIT: {
            CanResponses messages;
            if (!parseCanMessages(protocol, input, messages))
                return false;
            // Only complete messages count; true when this answer gave one.
            bool stored = false;
            for (const auto& [id, message] : messages) {
                ByteVector payload = message->payload();
                if (payload.empty())
                    continue;
                responses[id] = std::move(payload);
                stored = true;
            }
            // The caller's map may hold entries from before, so its being non-empty would not show
            // that this answer gave something.
            return stored;
        }
        default:
            return false;
        }
    } catch (...) {
        // The raw text is logged here because the exception itself goes on to the caller, which
        // has to handle it.
        LOG_FATAL << rawAnswer(protocol, text);
        throw;
    }
}

bool MessageParser::parseCanMessages(TransportProtocol protocol, const ByteVector& text, CanResponses& responses)
{
    Scratch scratch;
    // Frames with the same id must reach the same CanResponse, since a long message is spread over
    // several of them. The object is made at the first frame of an id.
    auto responseOf = [&responses](unsigned id) -> CanResponse& {
        std::shared_ptr<CanResponse>& entry = responses[id];
        if (!entry)
            entry = std::make_shared<CanResponse>();
        return *entry;
    };

    if (hasSeparator(text)) {
        forEachLine(text, [&](std::size_t begin, std::size_t end) {
            unsigned id = 0;
            std::size_t position = begin;
            if (!extractEcuId(protocol, text, position, end, id, scratch)) {
                LOG_FATAL << "Failed to extract ECU id";
                return;
            }
            // The line is the frame: what follows its data is padding.
            if (!extractPayload(text, position, end, responseOf(id), scratch))
                LOG_FATAL << "Failed to extract message payload";
        });
        // An entry is made before its frame is parsed, so true means only that an id was read.
        // Whether a message is complete shows in its payload, which the caller checks.
        return !responses.empty();
    }

    std::size_t position = 0;
    for (;;) {
        unsigned id = 0;
        if (!extractEcuId(protocol, text, position, text.size(), id, scratch)) {
            LOG_FATAL << "Failed to extract ECU id";
            return !responses.empty();
        }
        if (!extractPayload(text, position, text.size(), responseOf(id), scratch)) {
            LOG_FATAL << "Failed to extract message payload";
            return !responses.empty();
        }
        // Each pass consumes at least the characters of the id, so the walk ends even if a frame
        // reports no occupied bytes. A failure further on keeps the frames read before it.
        if (position >= text.size())
            return true;
    }
}

bool MessageParser::extractEcuId(TransportProtocol protocol, const ByteVector& text, std::size_t& position,
                                 std::size_t end, unsigned& id, Scratch& scratch)
{
    const std::size_t left = end - position;
    if (protocol == TP_CAN_11BIT) {
        if (left < 3)
            return false;
        // Three digits do not fill whole bytes, so a zero goes in front: "7E8" becomes "07E8",
        // bytes 0x07 and 0xE8, and the id 0x7E8.
        scratch.hex.assign(1, '0');
        scratch.hex.insert(scratch.hex.end(), text.begin() + static_cast<std::ptrdiff_t>(position),
                           text.begin() + static_cast<std::ptrdiff_t>(position + 3));
        scratch.bytes.clear();
        HexToBytes(scratch.hex, scratch.bytes);
        id = (static_cast<unsigned>(scratch.bytes[0]) << 8) | scratch.bytes[1];
        position += 3;
        return true;
    }
    if (protocol == TP_CAN_29BIT) {
        if (left < 8)
            return false;
        convert(text, position, position + 8, scratch.hex, scratch.bytes);
        // Eight digits hold 32 bits but the id has 29, so the top byte keeps its low five:
        // "18DAF110" gives 0x18DAF110.
        id = (static_cast<unsigned>(scratch.bytes[0] & 0x1F) << 24) | (static_cast<unsigned>(scratch.bytes[1]) << 16) |
             (static_cast<unsigned>(scratch.bytes[2]) << 8) | scratch.bytes[3];
        position += 8;
        return true;
    }
    return false;
}

bool MessageParser::extractPayload(const ByteVector& text, std::size_t& position, std::size_t end,
                                   CanResponse& response, Scratch& scratch)
{
    // In run-together text this slice may reach into the next frame. The parser therefore returns
    // how many bytes its own frame occupied, and position moves by two characters for each: 8
    // bytes move it 16.
    convert(text, position, std::min(end, position + MAX_FRAME_CHARS), scratch.hex, scratch.bytes);
    const int occupied = response.parse(scratch.bytes);
    if (occupied < 0) {
        LOG_FATAL << "Failed to parse message payload";
        return false;
    }
    position += 2 * static_cast<std::size_t>(occupied);
    return true;
}

bool MessageParser::parseKwpMessages(const ByteVector& text, Payloads& payloads)
{
    // One frame from `bytes` at `position`; false ends the frames of this text.
    auto frame = [&payloads](const ByteVector& bytes, std::size_t& position) {
        std::size_t left = bytes.size() - position;
        if (left < 3) {
            LOG_ERROR << "Not enough data left: " << left;
            return false;
        }
        // The low six bits of the first header byte are the data length and the third byte is the
        // source. In 83 F1 11 41 0C 00 5A the length is 3 and the source 0x11, so 41 0C 00 is
        // appended and 5A is skipped as the check byte.
        const std::size_t length = bytes[position] & 0x3F;
        const unsigned source = bytes[position + 2];
        position += 3;
        left -= 3;
        if (length > left) {
            LOG_ERROR << "Not enough data: " << left << " vs " << length;
            return false;
        }
        // Several frames from one source are joined in the order they arrive, without their
        // headers.
        append(payloads[source], bytes, position, length);
        position += length;
        if (length < left) // the check byte
            ++position;
        return true;
    };

    ByteVector bytes;
    if (hasSeparator(text)) {
        ByteVector hex;
        forEachLine(text, [&](std::size_t begin, std::size_t end) {
            convert(text, begin, end, hex, bytes);
            std::size_t position = 0;
            // The result is ignored on purpose of the loop: a line that is too short is logged and
            // adds nothing, and the lines after it are still read.
            frame(bytes, position); // whatever follows the data on the line is not data
        });
        return !payloads.empty();
    }

    HexToBytes(text, bytes);
    std::size_t position = 0;
    for (;;) {
        // One or two bytes left over at the end also land here, and then the payloads already
        // collected still count as success.
        if (!frame(bytes, position))
            return !payloads.empty();
        if (position >= bytes.size())
            return true;
    }
}

bool MessageParser::parseIsoJ1850Messages(const ByteVector& text, Payloads& payloads)
{
    auto enoughLeft = [](std::size_t left) {
        // Three header bytes and at least one byte of data.
        if (left >= 4)
            return true;
        LOG_ERROR << "Not enought data left: " << left;
        return false;
    };

    ByteVector bytes;
    if (hasSeparator(text)) {
        ByteVector hex;
        forEachLine(text, [&](std::size_t begin, std::size_t end) {
            convert(text, begin, end, hex, bytes);
            if (!enoughLeft(bytes.size()))
                return;
            // The third header byte is the source; everything after it on the line is taken as
            // data.
            append(payloads[bytes[2]], bytes, 3, bytes.size() - 3);
        });
        return !payloads.empty();
    }

    HexToBytes(text, bytes);
    std::size_t position = 0;
    for (;;) {
        const std::size_t left = bytes.size() - position;
        if (!enoughLeft(left))
            return !payloads.empty();
        const unsigned char h0 = bytes[position];
        const unsigned char h1 = bytes[position + 1];
        ByteVector& payload = payloads[bytes[position + 2]];
        position += 3;

        // The frame ends where the next header (h0 h1 and a source byte) begins.
        const std::size_t rest = left - 3;
        // The length is not read from the header here, so the frame runs to the end of the text
        // unless another header is found.
        std::size_t length = rest;
        // In 48 6B 10 41 0C 1A F8 48 6B 11 41 00 the pair 48 6B recurs at i = 4, so source 0x10
        // gets 41 0C 1A F8 and the next pass gives 41 00 to source 0x11. The bound leaves room for
        // the source byte after the pair.
        for (std::size_t i = 0; i + 3 <= rest; ++i) {
            if (bytes[position + i] == h0 && bytes[position + i + 1] == h1) {
                length = i;
                break;
            }
        }
        append(payload, bytes, position, length);
        position += length;
        if (position >= bytes.size())
            return true;
    }
}

} // namespace obd
