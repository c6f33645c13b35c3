#pragma once

// A scripted adapter behind the library side of the byte pipe, for the
// adapter driver's unit tests.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logcapture.h"
#include "obd/link/idataconnection.h"
#include "virtualclock.h"

namespace elmtest {

// True when a line of the capture contains the text (at the level, when given).
inline bool logged(const obd::test::LogCapture& log, const std::string& text, int level = -1)
{
    const std::vector<std::string> lines = log.texts(level);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The adapter as a script: each command line gets its canned reply. The
// reply's raw bytes are cut into messages at the current delimiter, as the
// byte pipe does. A receive that finds nothing moves the virtual clock (when
// one is given) by its whole time-out.
class ScriptedConnection : public obd::IDataConnection {
public:
    explicit ScriptedConnection(obd::test::VirtualClock* clock = nullptr)
        : m_clock(clock)
    {
    }

    // Replies to a command (without its CR), replacing earlier replies. An
    // empty reply is silence.
    void on(const std::string& command, const std::string& reply) { m_replies[command] = {reply}; }
    // Replies to successive sends of a command; the last one then repeats.
    void sequence(const std::string& command, const std::vector<std::string>& replies)
    {
        m_replies[command] = std::deque<std::string>(replies.begin(), replies.end());
    }
    // Bytes that arrive without being asked for.
    void arrive(const std::string& raw) { m_incoming += raw; }
    // Bytes that arrive once the virtual clock reaches atMs (a late answer).
    // Like the adapter, which takes the next command only after its prompt,
    // the reply to a command sent before then comes after them.
    void arriveAt(uint32_t atMs, const std::string& raw) { m_late.push_back({atMs, raw}); }
    // Every reply from now on comes once more `afterMs` later, as from a
    // link that sends every answer twice (a negative value: no more copies).
    void copyEveryReply(int afterMs) { m_copyAfterMs = afterMs; }
    // What an unknown command gets.
    std::string unknownReply = "?\r\r>";

    // IDataConnection
    void setDelimiter(char delimiter) override
    {
        m_delimiter = delimiter;
        delimiters.push_back(delimiter);
    }
    bool isValid() const override
    {
        ++validityChecks;
        if (invalidAfterChecks >= 0 && validityChecks > invalidAfterChecks)
            valid = false;
        return valid;
    }
    bool receive(std::vector<uint8_t>& out, long timeoutMs) override
    {
        waits.push_back(timeoutMs);
        // Late bytes and copies due within this wait arrive at their time.
        while (m_clock && m_incoming.find(m_delimiter) == std::string::npos) {
            const bool copyFirst =
                !m_copies.empty() && (m_late.empty() || m_copies.front().first < m_late.front().first);
            auto& queue = copyFirst ? m_copies : m_late;
            if (queue.empty() || queue.front().first > m_clock->tickMs() + static_cast<uint32_t>(timeoutMs))
                break;
            if (queue.front().first > m_clock->tickMs())
                m_clock->advance(queue.front().first - m_clock->tickMs());
            m_incoming += queue.front().second;
            queue.pop_front();
        }
        const std::size_t end = m_incoming.find(m_delimiter);
        if (end != std::string::npos) {
            out.assign(m_incoming.begin(), m_incoming.begin() + static_cast<long>(end));
            m_incoming.erase(0, end + 1);
            return true;
        }
        if (m_clock && timeoutMs > 0)
            m_clock->advance(static_cast<uint32_t>(timeoutMs * clockRate));
        return false;
    }
    void send(const std::vector<uint8_t>& bytes) override
    {
        std::string line(bytes.begin(), bytes.end());
        raw.push_back(line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        sent.push_back(line);
        auto found = m_replies.find(line);
        std::string reply = unknownReply;
        if (found != m_replies.end()) {
            std::deque<std::string>& replies = found->second;
            reply = replies.front();
            if (replies.size() > 1)
                replies.pop_front();
        }
        if (m_late.empty())
            m_incoming += reply;
        else
            m_late.back().second += reply;
        if (m_copyAfterMs >= 0 && m_clock && !reply.empty())
            m_copies.push_back({m_clock->tickMs() + static_cast<uint32_t>(m_copyAfterMs), reply});
    }

    // The waits (time-outs) asked since the last clear.
    std::vector<long> waits;
    // Command lines as sent, without CR; raw keeps the CR.
    std::vector<std::string> sent;
    std::vector<std::string> raw;
    std::vector<char> delimiters;
    mutable bool valid = true;
    // Turns the pipe invalid after this many validity checks (-1: never).
    long invalidAfterChecks = -1;
    mutable long validityChecks = 0;
    // How far the clock moves per millisecond of an empty wait.
    long clockRate = 1;
    std::string pending() const { return m_incoming; }

private:
    obd::test::VirtualClock* m_clock;
    std::map<std::string, std::deque<std::string>> m_replies;
    std::string m_incoming;
    std::deque<std::pair<uint32_t, std::string>> m_late;
    std::deque<std::pair<uint32_t, std::string>> m_copies;
    int m_copyAfterMs = -1;
    char m_delimiter = 0;
};

} // namespace elmtest
