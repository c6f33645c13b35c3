// Feeds adapter bytes to the byte pipe in arbitrary chunks, as a serial port,
// a Bluetooth socket or a TCP stream deliver them, and checks every message
// that comes out against a plain model of the pipe: the bytes between two
// delimiters, in order, each exactly once, with nothing held beyond the pipe's
// limits (bytes without a delimiter; messages waiting unread, of which the
// oldest give way, while the loggers still see every one). Every message is
// then parsed as an answer of the chosen framing.
//
// Input: byte 0 picks the first delimiter (low 2 bits: '>', CR, LF, or byte 1)
// and the framing the messages are parsed with (bits 2-4, as the adapter's
// transport numbers; 5 to 7 unknown). Then a list of operations:
//   0xFF d       the delimiter becomes d (as during a baud-rate change);
//   0xFE b n     n * 256 bytes b in one chunk (a line that never ends);
//   0xFD         the library takes every waiting message;
//   other L      a chunk of the next L bytes (fewer at the end of the input).
// Runs of one byte are capped: a 0xFE run of the delimiter is cut to
// MAX_MESSAGES_PER_OPERATION bytes, and a delimiter change that would cut the
// waiting bytes into more messages than that is skipped (each would be an
// empty message: a few show the behaviour, tens of thousands only slow the
// run down); after MAX_LONG_RUNS runs in one input, enough to outgrow the
// pipe's limit and fill it again, a 0xFE operation adds nothing.
// Seeds are recorded adapter answers: "\x0C" + the answer with its prompt
// (CAN 11-bit, '>' delimiter) is one chunk when its length byte is put first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "obd/link/byteconversion.h"
#include "obd/link/databridge.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/link/messageparser.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t MAX_MESSAGES_PER_OPERATION = 64;
constexpr int MAX_LONG_RUNS = 3;

class Recorder : public obd::IConnectionLogger {
public:
    void onDataSent(const Bytes&) override {}
    void onDataReceived(const Bytes& bytes) override { received.push_back(bytes); }
    std::deque<Bytes> received;
};

// What the pipe must do: cut at the delimiter in force when the bytes arrive,
// and give up a line that outgrows the limit.
class Model {
public:
    void add(const Bytes& chunk, uint8_t delimiter)
    {
        m_pending.insert(m_pending.end(), chunk.begin(), chunk.end());
        // memchr: the search is the model's, not code under test, so it runs
        // outside the coverage instrumentation.
        const uint8_t* bytes = m_pending.data();
        size_t start = 0;
        while (start < m_pending.size()) {
            const void* hit = std::memchr(bytes + start, delimiter, m_pending.size() - start);
            if (!hit)
                break;
            const size_t i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
            expected.emplace_back(bytes + start, bytes + i);
            logged.push_back(expected.back());
            if (expected.size() > obd::DataBridge::MAX_QUEUED_MESSAGES)
                expected.pop_front();
            start = i + 1;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(start));
        if (m_pending.size() > obd::DataBridge::MAX_INCOMING_BYTES)
            m_pending.clear();
    }
    size_t waiting(uint8_t byte) const
    {
        return static_cast<size_t>(std::count(m_pending.begin(), m_pending.end(), byte));
    }
    // Messages the library is to read, and every message the loggers are
    // to see since the last drain.
    std::deque<Bytes> expected;
    std::deque<Bytes> logged;

private:
    Bytes m_pending;
};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const uint8_t DELIMITERS[] = {'>', '\r', '\n'};
    uint8_t delimiter = (data[0] & 0x03) == 3 ? (size > 1 ? data[1] : '>') : DELIMITERS[data[0] & 0x03];
    const auto framing = static_cast<obd::TransportProtocol>((data[0] >> 2) & 0x07);

    obd::DataBridge bridge;
    Recorder recorder;
    bridge.addLogger(&recorder);
    bridge.setDelimiter(static_cast<char>(delimiter));
    Model model;

    auto drain = [&] {
        Bytes message;
        while (bridge.receive(message, 0)) {
            check(!model.expected.empty() && message == model.expected.front());
            model.expected.pop_front();
            std::map<unsigned, obd::ByteVector> responses;
            const bool found = obd::MessageParser::parseResponseMessage(framing, message, responses);
            check(found != responses.empty());
        }
        check(model.expected.empty() && recorder.received == model.logged);
        recorder.received.clear();
        model.logged.clear();
    };

    size_t position = (data[0] & 0x03) == 3 ? 2 : 1;
    int longRuns = 0;
    while (position < size) {
        const uint8_t op = data[position++];
        if (op == 0xFF) {
            if (position < size) {
                const uint8_t next = data[position++];
                if (model.waiting(next) <= MAX_MESSAGES_PER_OPERATION) {
                    delimiter = next;
                    bridge.setDelimiter(static_cast<char>(delimiter));
                }
            }
        } else if (op == 0xFE) {
            if (position + 1 < size) {
                const uint8_t fill = data[position];
                size_t length = longRuns++ < MAX_LONG_RUNS ? static_cast<size_t>(data[position + 1]) * 256 : 0;
                if (fill == delimiter)
                    length = std::min(length, MAX_MESSAGES_PER_OPERATION);
                const Bytes chunk(length, fill);
                position += 2;
                bridge.set(chunk);
                model.add(chunk, delimiter);
            }
        } else if (op == 0xFD) {
            drain();
        } else {
            const size_t end = position + op < size ? position + op : size;
            const Bytes chunk(data + position, data + end);
            position = end;
            bridge.set(chunk);
            model.add(chunk, delimiter);
        }
    }
    drain();
    bridge.removeLogger(&recorder);
    return 0;
}
