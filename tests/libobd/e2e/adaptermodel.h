#pragma once

// An ELM327 and the link to it, modelled in virtual time for the tests of
// the adapter link's rule (one command in flight). The simulator's engine
// plays the chip's command language and the car; the model adds time: how
// long the adapter takes over a command, what it does with a character that
// comes in while it is busy (a real ELM327 stops the command, prints
// "STOPPED", loses that character and answers the rest of its line "?";
// some emulators and Wi-Fi bridges queue the command instead), and what the link does to its answers on the way
// (a delay, a copy, a loss, the end of an answer held back as a TCP stack
// under Nagle's algorithm holds a small write until the host's next
// segment or its delayed acknowledgement). Its answers to the live-data
// requests 010C and 010D carry a count of the requests the car has answered,
// so a test tells from a value which request it answers. Bytes reach the
// library through a real byte pipe (obd::DataBridge); a wait that finds
// nothing moves the virtual clock to the next byte due or to its deadline.
// One thread at a time drives it (the library's worker).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "countedanswer.h"
#include "engine.h"
#include "obd/link/databridge.h"
#include "obd/link/idataconnection.h"
#include "virtualclock.h"

namespace elmtest {

class AdapterModel : public obd::IDataConnection {
public:
    enum class Kind {
        Elm327,   // stops a command when a character comes in ("STOPPED")
        Queueing, // takes commands that come in while busy one after another
    };

    // What happens to the answers of the commands a fault strikes.
    struct Fault {
        enum What {
            LinkDelay, // the link holds the answer `ms` (and all behind it)
            Slow,      // the adapter takes `ms` more over the command
            Time,      // the adapter takes `ms` over the command, whatever it usually takes
            Twice,     // the link delivers the answer again `ms` later
            Lose,      // the link loses the answer, prompt included
            Answer,    // the adapter answers `text` (no prompt: added)
            Stray,     // `text` reaches the host `ms` after the command came in
            Restart,   // the adapter restarts instead of answering: its banner
        };
        Fault(std::string command_, What what_, uint32_t ms_ = 0, int count_ = 1, std::string text_ = {})
            : command(std::move(command_))
            , what(what_)
            , ms(ms_)
            , count(count_)
            , text(std::move(text_))
        {
        }
        std::string command; // the commands it strikes begin with this ("": all)
        What what = LinkDelay;
        uint32_t ms = 0;
        int count = 1; // how many commands it strikes (-1: all until cleared)
        std::string text;
    };

    AdapterModel(elmsim::Engine& engine, obd::test::VirtualClock& clock, Kind kind = Kind::Queueing)
        : m_engine(engine)
        , m_clock(clock)
        , m_kind(kind)
    {
    }

    // How long the adapter takes over every command; when answerMaxMs is
    // above it, over an OBD request a time drawn from answerMs to
    // answerMaxMs (a fixed series of draws); when atMs is set, over an AT
    // command that long.
    uint32_t answerMs = 20;
    uint32_t answerMaxMs = 0;
    int atMs = -1;

    void fault(const Fault& fault)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_faults.push_back(fault);
    }
    void clearFaults()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_faults.clear();
    }
    // Every answer the adapter writes until `untilMs` reaches the host `ms` late.
    void slowLink(uint32_t ms, uint32_t untilMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_slowLinkMs = ms;
        m_slowLinkUntil = untilMs;
    }
    // The link holds the end of every answer (the prompt) back `ms`, unless
    // the host writes first.
    void nagle(uint32_t ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nagleMs = ms;
    }
    // The adapter reads commands and answers none.
    void freeze(bool frozen)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frozen = frozen;
    }
    // The adapter says `text` `times` times, unasked.
    void flood(const std::string& text, int times)
    {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        std::lock_guard<std::mutex> lock(m_lock);
        m_bridge.set(std::vector<uint8_t>(all.begin(), all.end()));
    }

    // The commands the host wrote, in order.
    std::vector<std::string> commands() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_commands;
    }
    // The count the car's answer to the n-th command carries (live-data
    // PIDs only; -1 for other commands and for those the adapter never ran).
    int countOfCommand(std::size_t n) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return n < m_lineCounts.size() ? m_lineCounts[n] : -1;
    }
    // How many times the car answered a live-data PID (0x0C, 0x0D) so far:
    // the value its next answer carries.
    int answered(uint8_t pid) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_counts.find(pid);
        return it == m_counts.end() ? 0 : it->second;
    }
    // The count an answer's value stands for.
    static int countOf(uint8_t pid, double value)
    {
        return pid == 0x0C ? static_cast<int>(value / 64.0 + 0.5) : static_cast<int>(value + 0.5);
    }

    // The library's side.
    void setDelimiter(char delimiter) override { m_bridge.setDelimiter(delimiter); }
    bool isValid() const override { return m_bridge.isValid(); }
    bool receive(std::vector<uint8_t>& out, long timeoutMs) override
    {
        const uint32_t deadline = m_clock.tickMs() + static_cast<uint32_t>(std::max(timeoutMs, 0L));
        for (;;) {
            uint32_t next = NOTHING;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                deliver(m_clock.tickMs());
                if (m_bridge.receive(out, 0))
                    return true;
                if (!m_wire.empty())
                    next = m_wire.front().at;
            }
            const uint32_t now = m_clock.tickMs();
            if (next == NOTHING || next > deadline) {
                if (deadline > now)
                    m_clock.advance(deadline - now);
                return false;
            }
            if (next > now)
                m_clock.advance(next - now);
        }
    }
    void send(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const uint32_t now = m_clock.tickMs();
        trace(">>", std::string(bytes.begin(), bytes.end()));
        // The host's segment carries the acknowledgement a held prompt waits for.
        for (Chunk& chunk : m_wire) {
            if (chunk.nagle)
                chunk.at = std::min(chunk.at, now);
        }
        sortWire();
        m_input.append(bytes.begin(), bytes.end());
        std::size_t end;
        while ((end = m_input.find('\r')) != std::string::npos) {
            const std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            take(line, now);
        }
    }

private:
    static constexpr uint32_t NOTHING = UINT32_MAX;

    struct Chunk {
        uint32_t writtenAt; // when the adapter writes it
        uint32_t at;        // when the link delivers it
        std::string bytes;
        uint64_t command; // the command it answers (0: none)
        bool nagle = false;
    };

    // A line from the host at `now`.
    void take(const std::string& line, uint32_t now)
    {
        m_commands.push_back(line);
        m_lineCounts.push_back(-1);
        if (m_frozen)
            return;
        if (now < m_busyUntil) {
            if (m_kind == Kind::Elm327) {
                // Stopped: what it had not written yet is never written; the
                // character that stopped it is lost, and the chip reads the
                // rest of the line as a command of its own ("?").
                m_wire.erase(std::remove_if(m_wire.begin(), m_wire.end(),
                                            [&](const Chunk& c) { return c.writtenAt > now && c.command != 0; }),
                             m_wire.end());
                m_busyUntil = now;
                schedule(now, now, "STOPPED\r\r>", 0, false);
                if (line.size() > 1)
                    schedule(now, now, "?\r\r>", 0, false);
                return;
            }
            run(line, m_busyUntil);
            return;
        }
        run(line, now);
    }

    // The adapter runs a command from `start` on.
    void run(const std::string& line, uint32_t start)
    {
        const uint64_t id = ++m_lastCommand;
        std::string reply = answer(line);
        uint32_t adapterMs = answerMs;
        const bool atCommand = line.size() >= 2 && std::toupper(static_cast<unsigned char>(line[0])) == 'A' &&
                               std::toupper(static_cast<unsigned char>(line[1])) == 'T';
        if (atCommand && atMs >= 0)
            adapterMs = static_cast<uint32_t>(atMs);
        else if (!atCommand && answerMaxMs > answerMs)
            adapterMs = answerMs + static_cast<uint32_t>(m_draws() % (answerMaxMs - answerMs + 1));
        std::string stray;
        uint32_t strayAfter = 0;
        uint32_t linkMs = 0;
        int copyAfter = -1;
        bool lost = false;
        for (Fault& fault : m_faults) {
            if (fault.count == 0 || line.rfind(fault.command, 0) != 0)
                continue;
            if (fault.count > 0)
                --fault.count;
            switch (fault.what) {
            case Fault::LinkDelay:
                linkMs += fault.ms;
                break;
            case Fault::Slow:
                adapterMs += fault.ms;
                break;
            case Fault::Time:
                adapterMs = fault.ms;
                break;
            case Fault::Twice:
                copyAfter = static_cast<int>(fault.ms);
                break;
            case Fault::Lose:
                lost = true;
                break;
            case Fault::Answer:
                reply = fault.text + "\r\r>";
                break;
            case Fault::Stray:
                stray = fault.text;
                strayAfter = fault.ms;
                break;
            case Fault::Restart:
                // Back at its defaults (echo on, headers off), as after a
                // supply dip; what it prints is its banner.
                reply = m_engine.transcript("ATZ\r");
                m_echo = true;
                m_headers = false;
                break;
            }
        }
        if (!stray.empty())
            schedule(start + strayAfter, start + strayAfter, stray, 0, false);
        const uint32_t written = start + adapterMs;
        m_busyUntil = written;
        if (lost)
            return;
        if (written < m_slowLinkUntil)
            linkMs += m_slowLinkMs;
        const uint32_t at = written + linkMs;
        if (m_nagleMs > 0 && reply.size() > 1 && reply.back() == '>') {
            schedule(written, at, reply.substr(0, reply.size() - 1), id, false);
            schedule(written, at + m_nagleMs, ">", id, true);
        } else {
            schedule(written, at, reply, id, false);
        }
        if (copyAfter >= 0)
            schedule(written + static_cast<uint32_t>(copyAfter), at + static_cast<uint32_t>(copyAfter), reply, 0,
                     false);
    }

    // The car's answer to a line, prompt included.
    std::string answer(const std::string& line)
    {
        std::string command;
        for (char c : line) {
            if (c != ' ')
                command += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (command == "010C" || command == "010D") {
            const uint8_t pid = command == "010C" ? 0x0C : 0x0D;
            const int n = ++m_counts[pid] % 256;
            m_lineCounts.back() = n;
            // In the form the host set, as the engine answers the rest.
            std::string text = obd::test::countedAnswer(pid, n);
            if (!m_headers)
                text.erase(0, std::string("7E8 04 ").size());
            if (m_echo)
                text = line + "\r" + text;
            return text;
        }
        if (command == "ATE0" || command == "ATE1")
            m_echo = command == "ATE1";
        if (command == "ATH0" || command == "ATH1")
            m_headers = command == "ATH1";
        if (command == "ATZ" || command == "ATWS" || command == "ATD") {
            m_echo = true;
            m_headers = false;
        }
        return m_engine.transcript(line + "\r");
    }

    // The link keeps the order of what the adapter wrote.
    void schedule(uint32_t writtenAt, uint32_t at, const std::string& bytes, uint64_t command, bool nagle)
    {
        if (!m_wire.empty())
            at = std::max(at, m_wire.back().at);
        m_wire.push_back({writtenAt, at, bytes, command, nagle});
    }
    void sortWire()
    {
        // Held prompts let through early keep their place behind their answer.
        for (std::size_t i = 1; i < m_wire.size(); ++i)
            m_wire[i].at = std::max(m_wire[i].at, m_wire[i - 1].at);
    }
    void deliver(uint32_t now)
    {
        while (!m_wire.empty() && m_wire.front().at <= now) {
            const std::string& bytes = m_wire.front().bytes;
            trace("<<", bytes);
            m_bridge.set(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            m_wire.pop_front();
        }
    }

    // With TORVANE_TEST_LOG set, the dialogue goes to the standard error.
    void trace(const char* way, const std::string& bytes) const
    {
        if (!m_trace)
            return;
        std::string text;
        for (char c : bytes)
            text += c == '\r' ? std::string("\\r") : std::string(1, c);
        std::fprintf(stderr, "[%u] %s %s\n", m_clock.tickMs(), way, text.c_str());
    }

    const bool m_trace = std::getenv("TORVANE_TEST_LOG") != nullptr;
    elmsim::Engine& m_engine;
    obd::test::VirtualClock& m_clock;
    const Kind m_kind;
    mutable std::mutex m_lock;
    obd::DataBridge m_bridge;
    std::deque<Chunk> m_wire;
    std::string m_input;
    std::vector<Fault> m_faults;
    std::vector<std::string> m_commands;
    std::vector<int> m_lineCounts;
    std::map<uint8_t, int> m_counts;
    uint64_t m_lastCommand = 0;
    std::minstd_rand m_draws{7};
    uint32_t m_busyUntil = 0;
    uint32_t m_slowLinkMs = 0;
    uint32_t m_slowLinkUntil = 0;
    uint32_t m_nagleMs = 0;
    bool m_frozen = false;
    // The echo and the headers as the host set them (the adapter's defaults
    // until then): the counted answers follow them.
    bool m_echo = true;
    bool m_headers = false;
};

} // namespace elmtest
