#pragma once

// A generated check of what the adapter link promises a user: every value a
// read shows is its own request's answer (or an equal one), a fault costing
// failed reads and time, never a value, but for two allowances. An ELM327 in
// virtual time plays a plan of faults drawn from a seed (or from a fuzzer's
// bytes): copies of its answers (AT answers too, never of unasked frames or
// banners) one to three times, each within 500 ms of its original, from any
// answer on, later, held in order behind the next answer or glued in front
// of it, now and then skipped; unasked frames of the PID read or of another,
// with the value of the car's latest answer to it or another; answers slower than their time-out, lost
// answers, a restart of the chip; a chip that queues commands or one that
// stops the command it is busy with at a character; readings that stay, that
// cycle and that change; one PID or several in turn. The adapter driver and
// its link (obd::ElmScantool over the byte pipe) connect to it and read. The
// plan knows the adapter's faults, never the link's rules: it logs what the
// adapter answered to each request and what reached the host when, and a
// read's value is matched to its own requests' answers by that log.
//
// The allowances, as the adapter's log marks them:
// (a) at the onset of copies (the first copy after ONSET_MS with none) or
//     of unasked frames (likewise), at most one read per onset, beginning
//     within ONSET_MS of it, shows another value: nothing the adapter sent
//     tells the first extra message from an answer; and should the link be
//     left one request behind by it, reads beginning within ONSET_MS of it
//     may show the answer of the request before their own;
// (b) a read one of whose requests' answers never came, and after whose
//     write a copy of its PID's earlier answer or an unasked frame of its
//     PID came in the read's time, may show that value.
// Beside them: an adapter with nothing but copies or unasked frames connects
// and is never given up, and a healthy one fails no read.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "logcapture.h"
#include "obd/link/databridge.h"
#include "obd/link/elmscantool.h"
#include "obd/link/idataconnection.h"
#include "scenario.h"
#include "virtualclock.h"

namespace linkplan {

// How far apart two onsets of extra messages are at least, and how long
// after one a wrong read is still the onset's.
constexpr uint32_t ONSET_MS = 5000;
// A live read's time-out, as the program's live pages read.
constexpr uint32_t READ_TIMEOUT_MS = 1500;
// When the adapter's link starts (the virtual clock's start).
constexpr uint32_t START_MS = 1000;

// Numbers drawn from a seed, or from a fuzzer's input (two bytes a draw;
// from a seed of the input once its bytes run out).
class Draws {
public:
    explicit Draws(uint64_t seed)
        : m_random(seed)
    {
    }
    Draws(const uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
        , m_random(std::accumulate(data, data + size, uint64_t{1469598103934665603ULL},
                                   [](uint64_t h, uint8_t b) { return (h ^ b) * 1099511628211ULL; }))
    {
    }
    // From lo to hi, both included.
    uint32_t in(uint32_t lo, uint32_t hi)
    {
        if (hi <= lo)
            return lo;
        uint64_t raw = 0;
        if (m_next + 1 < m_size) {
            raw = static_cast<uint64_t>(m_data[m_next]) << 8 | m_data[m_next + 1];
            m_next += 2;
        } else {
            raw = m_random();
        }
        return lo + static_cast<uint32_t>(raw % (uint64_t{hi} - lo + 1));
    }
    bool chance(uint32_t percent) { return in(0, 99) < percent; }
    uint64_t seed() { return m_random(); }

private:
    const uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_next = 0;
    std::mt19937_64 m_random;
};

// A reading as a car gives it: one that stays (a warm coolant), one that
// moves among a few values (an idling engine), one that cycles through
// values (a ramp repeating every so often), one that changes every answer.
struct Reading {
    enum Kind { Stays, Idles, Cycles, Changes } kind = Stays;
    int base = 0;
    int spread = 1;      // Idles: how many values; Cycles: how many steps
    uint32_t stepMs = 1; // Cycles: how long a value holds

    int value(int answer, uint32_t now, std::mt19937& random) const
    {
        switch (kind) {
        case Stays:
            return base;
        case Idles:
            return base + static_cast<int>(random() % static_cast<unsigned>(spread));
        case Cycles:
            return base + static_cast<int>((now / stepMs) % static_cast<uint32_t>(spread));
        case Changes:
            return base + answer;
        }
        return base;
    }
};

struct Plan {
    uint64_t seed = 0;
    bool stops = false; // an ELM327 that stops a command at a character (else it queues)
    uint32_t answerMs = 1;
    uint32_t answerMaxMs = 1; // above answerMs: each answer's time drawn between them
    uint32_t atMs = 1;
    uint32_t paceMs = 30;
    uint32_t paceMaxMs = 30;
    std::vector<uint8_t> pids; // read in turn
    std::map<uint8_t, Reading> readings;
    struct Copies {
        bool on = false;
        int times = 1;
        uint32_t minMs = 0;
        uint32_t maxMs = 0;
        enum Mode { Later, Held, Glued } mode = Later;
        int skipPercent = 0;
        bool atToo = true;
        uint32_t fromMs = 0;
        uint32_t untilMs = std::numeric_limits<uint32_t>::max();
    } copies;
    struct Unasked {
        uint8_t pid = 0x0C;
        bool carsValue = true; // the value of the car's latest answer to the PID
        int value = 0;
        uint32_t everyMs = 100;
        uint32_t fromMs = 0;
        uint32_t untilMs = std::numeric_limits<uint32_t>::max();
    };
    std::vector<Unasked> unasked;
    int dropPercent = 0;
    int slowPercent = 0;
    uint32_t slowMs = 0;
    std::optional<uint32_t> restartAtMs;
    uint32_t sessionMs = 8000;

    // Nothing but copies and unasked frames: the adapter answers every command.
    bool answersAll() const { return dropPercent == 0 && slowPercent == 0 && !restartAtMs; }
    bool healthy() const { return answersAll() && !copies.on && unasked.empty(); }

    std::string describe() const
    {
        char text[512];
        std::string pidList;
        for (uint8_t pid : pids) {
            char one[24];
            std::snprintf(one, sizeof one, " %02X:%d", pid, static_cast<int>(readings.at(pid).kind));
            pidList += one;
        }
        std::snprintf(text, sizeof text,
                      "seed %llu: %s, answers %u-%u ms, AT %u ms, pace %u-%u ms, PIDs%s (0 stays, 1 idles, 2 cycles, "
                      "3 changes); ",
                      static_cast<unsigned long long>(seed), stops ? "stops at a character" : "queues", answerMs,
                      answerMaxMs, atMs, paceMs, paceMaxMs, pidList.c_str());
        std::string out = text;
        if (copies.on) {
            static const char* modes[] = {"later", "held in order", "glued"};
            std::snprintf(text, sizeof text, "copies x%d %u-%u ms %s, %d %% skipped%s, from %u to %u ms; ",
                          copies.times, copies.minMs, copies.maxMs, modes[copies.mode], copies.skipPercent,
                          copies.atToo ? ", AT too" : "", copies.fromMs, copies.untilMs);
            out += text;
        }
        for (const Unasked& u : unasked) {
            std::snprintf(text, sizeof text, "unasked %02X every %u ms (%s) from %u to %u ms; ", u.pid, u.everyMs,
                          u.carsValue ? "the latest answer's value" : "another value", u.fromMs, u.untilMs);
            out += text;
        }
        std::snprintf(text, sizeof text, "%d %% lost, %d %% slow by %u ms", dropPercent, slowPercent, slowMs);
        out += text;
        if (restartAtMs)
            out += ", a restart at " + std::to_string(*restartAtMs) + " ms";
        return out;
    }

    static Plan draw(Draws& d)
    {
        Plan p;
        p.seed = d.seed();
        const bool healthy = d.chance(12);
        p.stops = d.chance(35);
        switch (d.in(0, 2)) {
        case 0:
            break;
        case 1:
            p.answerMs = p.answerMaxMs = d.in(8, 100);
            break;
        default:
            p.answerMs = d.in(10, 40);
            p.answerMaxMs = d.in(p.answerMs, 200);
        }
        p.atMs = d.chance(80) ? 1 : d.in(1, 30);
        if (d.chance(50)) {
            p.paceMs = 0;
            p.paceMaxMs = 30;
        }
        static const uint8_t PIDS[] = {0x0C, 0x0D, 0x05};
        const int count = d.chance(60) ? 1 : static_cast<int>(d.in(2, 3));
        for (int i = 0; i < count; ++i)
            p.pids.push_back(PIDS[i]);
        for (uint8_t pid : {uint8_t{0x0C}, uint8_t{0x0D}, uint8_t{0x05}, uint8_t{0x0F}}) {
            Reading r;
            r.kind = static_cast<Reading::Kind>(d.in(0, 3));
            r.base = static_cast<int>(d.in(20, 120));
            r.spread = static_cast<int>(d.in(2, 12));
            r.stepMs = d.in(20, 80);
            p.readings[pid] = r;
        }
        p.sessionMs = d.in(5000, 9000);
        if (healthy)
            return p;
        if (d.chance(65)) {
            Copies& c = p.copies;
            c.on = true;
            c.times = d.chance(60) ? 1 : static_cast<int>(d.in(2, 3));
            c.minMs = d.in(0, 300);
            c.maxMs = d.chance(50) ? c.minMs : d.in(c.minMs, 500);
            c.mode = static_cast<Copies::Mode>(d.in(0, 2));
            c.skipPercent = d.chance(60) ? 0 : static_cast<int>(d.in(5, 70));
            c.atToo = d.chance(75);
            c.fromMs = d.chance(30) ? 0 : d.in(0, p.sessionMs);
            if (d.chance(40))
                c.untilMs = c.fromMs + d.in(300, 6000);
        }
        if (d.chance(30)) {
            Unasked u;
            u.pid = d.chance(60) ? p.pids[d.in(0, static_cast<uint32_t>(p.pids.size() - 1))] : 0x0F;
            u.carsValue = d.chance(50);
            u.value = static_cast<int>(d.in(0, 250));
            u.everyMs = d.in(20, 400);
            u.fromMs = d.chance(30) ? 0 : d.in(0, p.sessionMs);
            if (d.chance(50))
                u.untilMs = u.fromMs + d.in(100, 5000);
            p.unasked.push_back(u);
        }
        if (d.chance(20))
            p.dropPercent = static_cast<int>(d.in(1, 8));
        if (d.chance(15)) {
            p.slowPercent = static_cast<int>(d.in(1, 5));
            p.slowMs = d.in(READ_TIMEOUT_MS, 3500);
        }
        if (d.chance(12))
            p.restartAtMs = d.in(500, p.sessionMs);
        return p;
    }
};

// The ELM327 of a plan behind a real byte pipe, in virtual time, driven by
// one thread (the driver's). A wait that finds nothing moves the clock to
// the next byte due or to its deadline.
class PlannedAdapter : public obd::IDataConnection {
public:
    // What the host wrote, and the answer the adapter made of a PID read.
    struct Command {
        std::string line;
        uint32_t at = 0;
        int pid = -1;                 // a live-data read's PID
        std::optional<int> value;     // its answer's value (none: never answered)
        std::optional<uint32_t> came; // when its answer reached the host
    };
    // What reached the host.
    struct Delivery {
        enum Kind { Answer, Copy, Unasked, Restart } kind = Answer;
        uint32_t at = 0;
        int pid = -1;
        std::optional<int> value;
    };

    PlannedAdapter(const Plan& plan, obd::test::VirtualClock& clock)
        : m_plan(plan)
        , m_clock(clock)
        , m_engine(elmsim::Scenario::load("petrol_can"))
        , m_random(static_cast<std::mt19937::result_type>(plan.seed))
    {
        for (const Plan::Unasked& u : m_plan.unasked)
            m_nextUnasked.push_back(START_MS + std::max<uint32_t>(u.fromMs, 1));
        if (m_plan.restartAtMs)
            m_restartAt = START_MS + *m_plan.restartAtMs;
    }

    const std::vector<Command>& commands() const { return m_commands; }
    const std::vector<Delivery>& deliveries() const { return m_deliveries; }

    void setDelimiter(char delimiter) override { m_bridge.setDelimiter(delimiter); }
    bool isValid() const override { return m_bridge.isValid(); }
    bool receive(std::vector<uint8_t>& out, long timeoutMs) override
    {
        const uint32_t deadline = m_clock.tickMs() + static_cast<uint32_t>(std::max(timeoutMs, 0L));
        for (;;) {
            happen(m_clock.tickMs());
            if (m_bridge.receive(out, 0))
                return true;
            const uint32_t next = std::min(nextDue(), deadline);
            if (next > m_clock.tickMs())
                m_clock.advance(next - m_clock.tickMs());
            if (m_clock.tickMs() >= deadline && nextDue() > deadline) {
                happen(m_clock.tickMs());
                return m_bridge.receive(out, 0);
            }
        }
    }
    void send(const std::vector<uint8_t>& bytes) override
    {
        const uint32_t now = m_clock.tickMs();
        happen(now);
        trace(">>", std::string(bytes.begin(), bytes.end()), now);
        m_input.append(bytes.begin(), bytes.end());
        std::size_t end;
        while ((end = m_input.find('\r')) != std::string::npos) {
            const std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            take(line, now);
        }
    }

private:
    static constexpr uint32_t NEVER = std::numeric_limits<uint32_t>::max();

    struct Chunk {
        uint32_t at; // when it reaches the host
        std::string bytes;
        Delivery what;
        int command = -1; // the command it answers (-1: none)
        bool copyable = false;
    };

    // Everything due by `now`: the chip's restart, unasked frames, the wire.
    void happen(uint32_t now)
    {
        if (m_restartAt <= now) {
            const uint32_t at = m_restartAt;
            m_restartAt = NEVER;
            restart(at);
        }
        for (std::size_t i = 0; i < m_plan.unasked.size(); ++i) {
            const Plan::Unasked& u = m_plan.unasked[i];
            while (m_nextUnasked[i] <= now) {
                const uint32_t at = m_nextUnasked[i];
                m_nextUnasked[i] += u.everyMs;
                if (at - START_MS >= u.untilMs)
                    continue;
                const int value = u.carsValue ? m_latest[u.pid] : u.value;
                put({at, frame(u.pid, value) + "\r\r>", {Delivery::Unasked, at, u.pid, value}});
            }
        }
        while (!m_wire.empty() && m_wire.front().at <= now) {
            Chunk chunk = std::move(m_wire.front());
            m_wire.pop_front();
            chunk.what.at = chunk.at;
            if (chunk.command >= 0 && chunk.what.kind == Delivery::Answer && !m_commands[chunk.command].came)
                m_commands[chunk.command].came = chunk.at;
            m_deliveries.push_back(chunk.what);
            trace("<<", chunk.bytes, chunk.at);
            m_bridge.set(std::vector<uint8_t>(chunk.bytes.begin(), chunk.bytes.end()));
        }
    }
    uint32_t nextDue() const
    {
        uint32_t next = m_wire.empty() ? NEVER : m_wire.front().at;
        next = std::min(next, m_restartAt);
        for (std::size_t i = 0; i < m_plan.unasked.size(); ++i) {
            if (m_nextUnasked[i] - START_MS < m_plan.unasked[i].untilMs)
                next = std::min(next, m_nextUnasked[i]);
        }
        return next;
    }

    // A line from the host at `now`.
    void take(const std::string& line, uint32_t now)
    {
        m_commands.push_back({line, now, -1, std::nullopt, std::nullopt});
        const int index = static_cast<int>(m_commands.size()) - 1;
        if (now < m_busyUntil && m_plan.stops) {
            // Stopped: what the chip had not written yet is never written;
            // the character that stopped it is lost, and the rest of its
            // line is a command of its own ("?").
            m_wire.erase(std::remove_if(m_wire.begin(), m_wire.end(),
                                        [&](const Chunk& c) { return c.command == m_running && c.at > now; }),
                         m_wire.end());
            m_glued.erase(
                std::remove_if(m_glued.begin(), m_glued.end(), [&](const Chunk& c) { return c.command == m_running; }),
                m_glued.end());
            m_busyUntil = now;
            put({now, "STOPPED\r\r>", {Delivery::Answer, 0, -1, std::nullopt}});
            if (line.size() > 1)
                put({now, "?\r\r>", {Delivery::Answer, 0, -1, std::nullopt}});
            return;
        }
        run(index, std::max(now, m_busyUntil));
    }

    // The chip runs a command from `start` on.
    void run(int index, uint32_t start)
    {
        Command& command = m_commands[static_cast<std::size_t>(index)];
        std::string upper;
        for (char c : command.line) {
            if (c != ' ')
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const bool at = upper.rfind("AT", 0) == 0;
        uint32_t took = at ? m_plan.atMs : m_plan.answerMs;
        if (!at && m_plan.answerMaxMs > m_plan.answerMs)
            took = m_plan.answerMs + m_random() % (m_plan.answerMaxMs - m_plan.answerMs + 1);
        if (!at && pct(m_plan.slowPercent))
            took += m_plan.slowMs;
        const uint32_t written = start + took;
        m_busyUntil = written;
        m_running = index;
        std::string reply;
        Delivery what{Delivery::Answer, 0, -1, std::nullopt};
        const int pid = readPid(upper);
        if (pid >= 0) {
            command.pid = pid;
            command.value = readingOf(static_cast<uint8_t>(pid), written);
            what.pid = pid;
            what.value = command.value;
            reply = (m_echo ? command.line + "\r" : std::string()) + frame(static_cast<uint8_t>(pid), *command.value) +
                    "\r\r>";
        } else {
            reply = m_engine.transcript(command.line + "\r");
            settings(upper);
        }
        // The link lost it (and so has nothing to copy).
        if (!at && pct(m_plan.dropPercent))
            return;
        put({written, reply, what, index, true});
    }

    // The PID of a live-data read the plan answers (-1: another command).
    int readPid(const std::string& upper) const
    {
        for (const auto& [pid, reading] : m_plan.readings) {
            char line[8];
            std::snprintf(line, sizeof line, "01%02X", pid);
            if (upper == line)
                return pid;
        }
        return -1;
    }
    int readingOf(uint8_t pid, uint32_t now)
    {
        const int n = m_answers[pid]++;
        const int value = m_plan.readings.at(pid).value(n, now, m_random);
        return m_latest[pid] = pid == 0x0C ? value * 64 % 65536 : value % 256;
    }
    // The frame of a PID's value in the form the host set (headers, spaces).
    std::string frame(uint8_t pid, int value) const
    {
        char text[40];
        if (pid == 0x0C)
            std::snprintf(text, sizeof text, "7E8 04 41 0C %02X %02X", value / 256, value % 256);
        else
            std::snprintf(text, sizeof text, "7E8 03 41 %02X %02X", pid, value);
        std::string out = m_headers ? text : std::string(text).substr(7);
        if (!m_spaces)
            out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
        return out;
    }
    void settings(const std::string& upper)
    {
        if (upper == "ATE0" || upper == "ATE1")
            m_echo = upper == "ATE1";
        if (upper == "ATH0" || upper == "ATH1")
            m_headers = upper == "ATH1";
        if (upper == "ATS0" || upper == "ATS1")
            m_spaces = upper == "ATS1";
        if (upper == "ATZ" || upper == "ATWS" || upper == "ATD")
            m_echo = m_spaces = !(m_headers = false);
    }

    // The chip restarts (a supply dip): what it had not written yet is
    // never written, it is back at its defaults, and prints its banner.
    void restart(uint32_t at)
    {
        m_wire.erase(std::remove_if(m_wire.begin(), m_wire.end(),
                                    [&](const Chunk& c) {
                                        return c.command >= 0 && !m_commands[static_cast<std::size_t>(c.command)].came;
                                    }),
                     m_wire.end());
        m_glued.clear();
        settings("ATZ");
        const std::string banner = m_engine.transcript("ATZ\r");
        m_busyUntil = at;
        put({at, "LV RESET" + banner.substr(banner.find('\r')), {Delivery::Restart, at, -1, std::nullopt}});
    }

    void trace(const char* way, const std::string& bytes, uint32_t at) const
    {
        if (!m_trace)
            return;
        std::string text;
        for (char c : bytes)
            text += c == '\r' ? std::string("\\r") : std::string(1, c);
        std::fprintf(stderr, "[%u] %s %s\n", at - START_MS, way, text.c_str());
    }

    bool pct(int percent) { return percent > 0 && static_cast<int>(m_random() % 100) < percent; }

    // Puts a write on the wire, and its copies as the plan says.
    void put(Chunk chunk)
    {
        const Plan::Copies& c = m_plan.copies;
        if (c.on && c.mode == Plan::Copies::Glued && chunk.copyable && !m_glued.empty()) {
            for (Chunk& glued : m_glued) {
                glued.at = chunk.at;
                insert(std::move(glued));
            }
            m_glued.clear();
        }
        if (c.on && c.mode == Plan::Copies::Held)
            chunk.at = std::max(chunk.at, m_heldUntil);
        const bool copyable = chunk.copyable;
        const int command = chunk.command;
        const std::string bytes = chunk.bytes;
        const Delivery what = chunk.what;
        const uint32_t at = chunk.at;
        insert(std::move(chunk));
        if (copyable)
            copy(bytes, what, at, what.pid < 0, command);
    }
    // Copies of the command's answer: stopped with it, never of what the
    // chip did not write.
    void copy(const std::string& bytes, Delivery what, uint32_t at, bool atAnswer, int command)
    {
        const Plan::Copies& c = m_plan.copies;
        if (!c.on || (atAnswer && !c.atToo) || at - START_MS < c.fromMs || at - START_MS >= c.untilMs)
            return;
        // A copy is what the link sent again: no echo is told from it.
        what.kind = Delivery::Copy;
        for (int n = 0; n < c.times; ++n) {
            if (pct(c.skipPercent))
                continue;
            const uint32_t delay = c.minMs + (c.maxMs > c.minMs ? m_random() % (c.maxMs - c.minMs + 1) : 0);
            Chunk copy{at + delay, bytes, what, command};
            if (c.mode == Plan::Copies::Glued) {
                m_glued.push_back(std::move(copy));
                continue;
            }
            if (c.mode == Plan::Copies::Held)
                m_heldUntil = std::max(m_heldUntil, copy.at);
            insert(std::move(copy));
        }
    }
    // The wire in the order it delivers: by time, in the order written.
    void insert(Chunk chunk)
    {
        auto it = std::upper_bound(m_wire.begin(), m_wire.end(), chunk.at,
                                   [](uint32_t at, const Chunk& c) { return at < c.at; });
        m_wire.insert(it, std::move(chunk));
    }

    const bool m_trace = std::getenv("TORVANE_TEST_LOG") != nullptr;
    const Plan m_plan;
    obd::test::VirtualClock& m_clock;
    elmsim::Engine m_engine;
    std::mt19937 m_random;
    obd::DataBridge m_bridge;
    std::string m_input;
    std::deque<Chunk> m_wire;
    std::vector<Chunk> m_glued;
    uint32_t m_heldUntil = 0;
    uint32_t m_busyUntil = 0;
    int m_running = -1; // the command the chip runs or ran last
    uint32_t m_restartAt = NEVER;
    std::vector<uint32_t> m_nextUnasked;
    std::map<uint8_t, int> m_answers;
    std::map<uint8_t, int> m_latest; // the value of the latest answer to each PID
    std::vector<Command> m_commands;
    std::vector<Delivery> m_deliveries;
    bool m_echo = true;
    bool m_headers = false;
    bool m_spaces = true;
};

// What a session of a plan showed.
struct Outcome {
    bool connected = false;
    int reads = 0;
    int failed = 0;
    int wrong = 0; // of them, those an allowance covers
    int allowed = 0;
    std::vector<std::string> violations;

    bool holds() const { return violations.empty(); }
};

// Connects the driver to the plan's adapter and reads for the plan's time;
// checks every value shown against the adapter's log.
inline Outcome Check(const Plan& plan)
{
    Outcome outcome;
    obd::test::ScopedVirtualClock time(START_MS);
    // With TORVANE_TEST_LOG set, the library's log and the dialogue are
    // printed as they come.
    std::optional<obd::test::LogCapture> log;
    if (std::getenv("TORVANE_TEST_LOG") != nullptr)
        log.emplace();
    auto adapter = std::make_shared<PlannedAdapter>(plan, time.clock());
    obd::ElmScantool driver(adapter);
    outcome.connected = driver.initialize() && driver.detectVehicle(obd::DLP_AUTOMATIC);
    if (!outcome.connected) {
        if (plan.answersAll())
            outcome.violations.push_back("the adapter did not connect");
        return outcome;
    }
    struct Read {
        uint8_t pid;
        uint32_t start;
        uint32_t end;
        std::size_t firstCommand;
        std::size_t lastCommand;
        std::optional<int> shown;
    };
    std::vector<Read> reads;
    std::mt19937 pace(static_cast<std::mt19937::result_type>(plan.seed >> 32));
    const uint32_t end = START_MS + plan.sessionMs;
    for (std::size_t turn = 0; time.clock().tickMs() < end && driver.isEnabled(); ++turn) {
        Read read{plan.pids[turn % plan.pids.size()], time.clock().tickMs(), 0, adapter->commands().size(), 0, {}};
        std::map<unsigned, std::vector<unsigned char>> responses;
        const obd::TransactionResult result = driver.execute({0x01, read.pid}, responses, READ_TIMEOUT_MS);
        read.end = time.clock().tickMs();
        read.lastCommand = adapter->commands().size();
        const auto ecm = responses.find(0x7E8);
        if (result == obd::TR_SUCCESS && ecm != responses.end() && ecm->second.size() >= 3 && ecm->second[0] == 0x41 &&
            ecm->second[1] == read.pid) {
            const auto& b = ecm->second;
            read.shown = read.pid == 0x0C && b.size() >= 4 ? b[2] * 256 + b[3] : b[2];
        }
        reads.push_back(read);
        time.clock().advance(plan.paceMs +
                             (plan.paceMaxMs > plan.paceMs ? pace() % (plan.paceMaxMs - plan.paceMs + 1) : 0));
    }
    if (!driver.isEnabled() && plan.answersAll())
        outcome.violations.push_back("the adapter was given up");

    // The onsets: the first copy, or unasked frame, after ONSET_MS with none.
    const auto& deliveries = adapter->deliveries();
    std::vector<uint32_t> onsets;
    uint32_t lastExtra[2] = {0, 0};
    bool anyExtra[2] = {false, false};
    for (const PlannedAdapter::Delivery& d : deliveries) {
        if (d.kind != PlannedAdapter::Delivery::Copy && d.kind != PlannedAdapter::Delivery::Unasked)
            continue;
        const int kind = d.kind == PlannedAdapter::Delivery::Copy ? 0 : 1;
        if (!anyExtra[kind] || d.at - lastExtra[kind] >= ONSET_MS)
            onsets.push_back(d.at);
        anyExtra[kind] = true;
        lastExtra[kind] = d.at;
    }
    std::sort(onsets.begin(), onsets.end());
    std::vector<bool> used(onsets.size(), false);

    const auto& commands = adapter->commands();
    for (std::size_t n = 0; n < reads.size(); ++n) {
        const Read& read = reads[n];
        ++outcome.reads;
        if (!read.shown) {
            ++outcome.failed;
            continue;
        }
        bool right = false;
        std::string owns;
        for (std::size_t c = read.firstCommand; c < read.lastCommand; ++c) {
            if (commands[c].pid != read.pid || !commands[c].value)
                continue;
            right = right || *commands[c].value == *read.shown;
            owns += " " + std::to_string(*commands[c].value);
        }
        if (right)
            continue;
        ++outcome.wrong;
        // (b) one of its own requests' answers never came, and an extra
        // message of its PID with that value came after that request went
        // out, in the read's time.
        std::optional<uint32_t> unanswered;
        for (std::size_t c = read.firstCommand; c < read.lastCommand; ++c) {
            if (commands[c].pid == read.pid && (!commands[c].came || *commands[c].came > read.end) && !unanswered)
                unanswered = commands[c].at;
        }
        const bool extraOfItsPid =
            unanswered && std::any_of(deliveries.begin(), deliveries.end(), [&](const PlannedAdapter::Delivery& d) {
                return (d.kind == PlannedAdapter::Delivery::Copy || d.kind == PlannedAdapter::Delivery::Unasked) &&
                       d.pid == read.pid && d.value == read.shown && d.at >= *unanswered && d.at <= read.end;
            });
        // (a) within ONSET_MS of an onset: the value of the request before
        // its own (a link one request behind), or any value, once an onset.
        const auto near = [&](std::size_t o) { return onsets[o] <= read.end && read.start <= onsets[o] + ONSET_MS; };
        std::optional<int> before;
        for (std::size_t c = read.firstCommand; c-- > 0 && !before;) {
            if (commands[c].pid == read.pid)
                before = commands[c].value;
        }
        bool behind = false;
        for (std::size_t o = 0; o < onsets.size() && !behind; ++o)
            behind = near(o) && before && *before == *read.shown;
        std::size_t onset = 0;
        while (onset < onsets.size() && (used[onset] || !near(onset)))
            ++onset;
        if (extraOfItsPid || behind || onset < onsets.size()) {
            if (!extraOfItsPid && !behind)
                used[onset] = true;
            ++outcome.allowed;
            continue;
        }
        char text[200];
        std::snprintf(text, sizeof text, "read %zu of PID %02X at %u-%u ms showed %d, its own request%s%s", n, read.pid,
                      read.start - START_MS, read.end - START_MS, *read.shown,
                      owns.empty() ? "s never answered" : "s answered", owns.c_str());
        outcome.violations.push_back(text);
    }
    if (plan.healthy() && outcome.failed > 0)
        outcome.violations.push_back(std::to_string(outcome.failed) + " reads failed on a healthy link");
    return outcome;
}

} // namespace linkplan
