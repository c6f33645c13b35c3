#include "framer.h"

#include <cstdio>

namespace elmsim {

namespace {

std::string hexWord(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

std::string join(const std::string& head, const Bytes& bytes, bool spaces)
{
    std::string body = ToHex(bytes, spaces);
    if (head.empty())
        return body;
    if (body.empty())
        return head;
    return head + (spaces ? " " : "") + body;
}

// The identifier as the adapter prints it: "7E8", or "18 DA F1 10" (spaces on).
std::string canHeader(int protocol, const EcuModel& ecu, bool spaces)
{
    uint32_t id = ResponseId(protocol, ecu);
    if (!Is29BitProtocol(protocol))
        return hexWord(id, 3);
    Bytes b = {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8),
               static_cast<uint8_t>(id)};
    return ToHex(b, spaces);
}

Bytes padded(Bytes frame, uint8_t padding)
{
    frame.resize(8, padding);
    return frame;
}

std::vector<std::string> formatCan(const FrameFormat& f, const EcuModel& ecu, const Bytes& message)
{
    std::vector<std::string> lines;
    const std::string header = f.headers ? canHeader(f.protocol, ecu, f.spaces) : std::string();
    // Raw frames: what travels on the bus, PCI byte and padding included.
    std::vector<Bytes> frames;
    if (message.size() <= 7) {
        Bytes sf = {static_cast<uint8_t>(message.size())};
        sf.insert(sf.end(), message.begin(), message.end());
        frames.push_back(padded(sf, f.padding));
    } else {
        const size_t length = std::min<size_t>(message.size(), 0xFFF);
        Bytes ff = {static_cast<uint8_t>(0x10 | (length >> 8)), static_cast<uint8_t>(length & 0xFF)};
        ff.insert(ff.end(), message.begin(), message.begin() + 6);
        frames.push_back(ff);
        uint8_t sn = 1;
        for (size_t pos = 6; pos < length; pos += 7, sn = static_cast<uint8_t>((sn + 1) & 0x0F)) {
            Bytes cf = {static_cast<uint8_t>(0x20 | sn)};
            cf.insert(cf.end(), message.begin() + static_cast<std::ptrdiff_t>(pos),
                      message.begin() + static_cast<std::ptrdiff_t>(std::min(pos + 7, length)));
            frames.push_back(padded(cf, f.padding));
        }
        if (frames.size() > 1) {
            if (f.missingFrame)
                frames.erase(frames.begin() + 1);
            else if (f.duplicateFrame)
                frames.insert(frames.begin() + 1, frames[1]);
        }
    }

    if (f.headers || !f.autoFormat) {
        for (const Bytes& frame : frames)
            lines.push_back(join(header, frame, f.spaces));
        return lines;
    }
    // Headers off with automatic formatting: the data alone; a long message
    // shows its length, then each frame's data behind its sequence digit.
    if (message.size() <= 7) {
        lines.push_back(ToHex(message, f.spaces));
        return lines;
    }
    const size_t length = std::min<size_t>(message.size(), 0xFFF);
    lines.push_back(hexWord(static_cast<uint32_t>(length), 3));
    size_t remaining = length;
    for (const Bytes& frame : frames) {
        const bool first = (frame[0] & 0xF0) == 0x10;
        const size_t start = first ? 2 : 1;
        const size_t take = std::min(remaining, frame.size() - start);
        Bytes data(frame.begin() + static_cast<std::ptrdiff_t>(start),
                   frame.begin() + static_cast<std::ptrdiff_t>(start + take));
        remaining = remaining > take ? remaining - take : 0;
        const unsigned digit = first ? 0 : (frame[0] & 0x0F);
        lines.push_back(hexWord(digit, 1) + ":" + (f.spaces ? " " : "") + ToHex(data, f.spaces));
    }
    return lines;
}

std::vector<std::string> formatLegacy(const FrameFormat& f, const EcuModel& ecu, const std::vector<Bytes>& messages)
{
    std::vector<std::string> lines;
    for (const Bytes& data : messages) {
        if (!f.headers) {
            lines.push_back(ToHex(data, f.spaces));
            continue;
        }
        Bytes frame;
        switch (f.protocol) {
        case 1:
            frame = {0x41, 0x6B, ecu.address};
            break; // J1850 PWM
        case 2:
        case 3:
            frame = {0x48, 0x6B, ecu.address};
            break; // J1850 VPW, ISO 9141-2
        default:   // KWP: format byte carries the length
            frame = {static_cast<uint8_t>(0x80 | (data.size() & 0x3F)), 0xF1, ecu.address};
            break;
        }
        frame.insert(frame.end(), data.begin(), data.end());
        frame.push_back(f.protocol <= 2 ? J1850Crc(frame) : SumCheck(frame));
        lines.push_back(ToHex(frame, f.spaces));
    }
    return lines;
}

} // namespace

bool IsCanProtocol(int protocol)
{
    return protocol >= 6 && protocol <= 9;
}

bool Is29BitProtocol(int protocol)
{
    return protocol == 7 || protocol == 9;
}

uint32_t ResponseId(int protocol, const EcuModel& ecu)
{
    return Is29BitProtocol(protocol) ? (0x18DAF100u | ecu.address) : ecu.canId;
}

std::vector<std::string> FormatAnswer(const FrameFormat& format, const EcuModel& ecu,
                                      const std::vector<Bytes>& messages)
{
    if (!IsCanProtocol(format.protocol))
        return formatLegacy(format, ecu, messages);
    std::vector<std::string> lines;
    for (const Bytes& message : messages) {
        std::vector<std::string> l = formatCan(format, ecu, message);
        lines.insert(lines.end(), l.begin(), l.end());
    }
    return lines;
}

uint8_t J1850Crc(const Bytes& bytes)
{
    uint8_t crc = 0xFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : (crc << 1));
    }
    return static_cast<uint8_t>(~crc);
}

uint8_t SumCheck(const Bytes& bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint8_t>(sum);
}

} // namespace elmsim
