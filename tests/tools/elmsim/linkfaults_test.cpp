// The faults of the adapter's link and of the chip between commands: the
// bytes each puts on the wire and when, in the link's own time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "obd/link/databridge.h"
#include "scenario.h"
#include "simulator.h"

using namespace elmsim;
using std::chrono::milliseconds;

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
    long at; // ms of the link
    std::string input;
};

using Writes = std::vector<std::pair<long, std::string>>;

// The host's end of the wire in virtual time: the clock moves only when the
// engine waits on it (a read takes its time-out, or less when the host's
// next bytes come sooner) or the test moves it; every write is kept with
// the time it was made. Given steps, the link brings their bytes at their
// time to a serving engine and is gone at `endMs`.
class ClockLink : public Link {
public:
    ClockLink(std::vector<Step> steps = {}, long endMs = 0, long startMs = 0)
        : m_steps(std::move(steps))
        , m_endMs(endMs)
        , m_now(startMs)
    {
    }
    bool read(std::string& bytes, int timeoutMs) override
    {
        long until = ms() + std::max(timeoutMs, 0);
        if (m_next < m_steps.size() && m_steps[m_next].at <= until) {
            m_now = std::max(m_now, milliseconds(m_steps[m_next].at));
            bytes += m_steps[m_next++].input;
            return true;
        }
        if (m_endMs > 0 && ms() >= m_endMs)
            return false; // the host hangs up
        m_now = milliseconds(m_endMs > 0 ? std::min(until, m_endMs) : until);
        return true;
    }
    bool write(const std::string& bytes) override
    {
        writes.emplace_back(ms(), bytes);
        return true;
    }
    Clock::time_point now() override { return Clock::time_point(m_now); }
    long ms() const { return static_cast<long>(m_now.count()); }

    // Moves the clock to `ms`, pumping the engine at every write that falls due on the way.
    void runUntil(Engine& engine, long ms)
    {
        for (;;) {
            engine.pump(*this);
            const std::optional<Clock::time_point> due = engine.nextDue();
            if (!due || *due > Clock::time_point(milliseconds(ms)))
                break;
            m_now = std::chrono::duration_cast<milliseconds>(due->time_since_epoch());
        }
        m_now = std::max(m_now, milliseconds(ms));
        engine.pump(*this);
    }

    Writes writes;

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    long m_endMs;
    milliseconds m_now{0};
};

// The ECM's and the TCM's answers to 010C as the ramp climbs (headers off).
const std::string RPM0 = "41 0C 0B B8\r41 0C 0B B8\r";
const std::string RPM1 = "41 0C 0D 7A\r41 0C 0D 7A\r";
const std::string RPM2 = "41 0C 0F 3C\r41 0C 0F 3C\r";

LinkFaults copies(int delayMs)
{
    LinkFaults f;
    f.copies = true;
    f.copyDelayMs = delayMs;
    return f;
}

// petrol_can with its echo off and protocol 6 set, then the faults.
void prepare(Engine& engine, const LinkFaults& faults, const std::map<std::string, int>& latencies = {})
{
    engine.transcript("ATE0\rATSP6\r");
    for (const auto& [command, ms] : latencies)
        engine.setLatency(command, ms);
    engine.setLinkFaults(faults);
}

// Feeds the steps as a pipe in virtual time does, pumping the engine
// between them, and returns what went on the wire up to `endMs`.
Writes fed(Engine& engine, const std::vector<Step>& steps, long endMs)
{
    ClockLink link;
    for (const Step& step : steps) {
        link.runUntil(engine, step.at);
        engine.feed(link, step.input);
    }
    link.runUntil(engine, endMs);
    return link.writes;
}

// The same with the engine serving the link, as the front ends run it.
Writes served(Engine& engine, const std::vector<Step>& steps, long endMs, long startMs = 0)
{
    ClockLink link(steps, endMs, startMs);
    std::atomic<bool> stop{false};
    engine.serve(link, stop);
    return link.writes;
}

} // namespace

TEST(ElmsimLinkFaults, BytesOnTheWireAndTheirTimes)
{
    LinkFaults obdOnly = copies(100);
    obdOnly.copyObdOnly = true;
    LinkFaults window = copies(50);
    window.copyFromMs = 1000;
    window.copyUntilMs = 2000;
    LinkFaults glued = copies(0);
    glued.copyGlued = true;
    LinkFaults unasked;
    unasked.unaskedPid = 0x0C;
    unasked.unaskedEveryMs = 50;
    LinkFaults inside = unasked;
    inside.unaskedInside = true;
    LinkFaults other;
    other.answersOther = {{"010d", "010C"}, {"0600", "0620"}};
    LinkFaults restart;
    restart.restartAtMs = 1000;
    LinkFaults banner = restart;
    banner.restartLvReset = false;
    LinkFaults silent = copies(300);
    silent.silentAfterMs = 1000;

    struct Row {
        const char* name;
        LinkFaults faults;
        std::map<std::string, int> latencies;
        std::vector<Step> steps;
        long endMs;
        Writes expected;
    };
    const std::vector<Row> rows = {
        {"copies at their time, several in flight, while the adapter waits out a latency",
         copies(100),
         {{"0100", 200}},
         {{0, "ATI\r"}, {30, "010C\r"}, {60, "0100\r"}},
         1000,
         {{0, "ELM327 v1.5\r\r>"},
          {30, RPM0 + "\r>"},
          {100, "ELM327 v1.5\r\r>"},
          {130, RPM0 + "\r>"},
          {260, "41 00 BE 3F B8 13\r41 00 98 18 80 01\r\r>"},
          {360, "41 00 BE 3F B8 13\r41 00 98 18 80 01\r\r>"}}},
        {"only the answers to OBD requests copied",
         obdOnly,
         {},
         {{0, "ATI\r"}, {10, "010C\r"}},
         1000,
         {{0, "ELM327 v1.5\r\r>"}, {10, RPM0 + "\r>"}, {110, RPM0 + "\r>"}}},
        {"only answers written from the first second of the link and before the second copied",
         window,
         {},
         {{500, "ATI\r"}, {1500, "ATRV\r"}, {2500, "ATI\r"}},
         3000,
         {{500, "ELM327 v1.5\r\r>"}, {1500, "12.3V\r\r>"}, {1550, "12.3V\r\r>"}, {2500, "ELM327 v1.5\r\r>"}}},
        {"a copy glued in front of the next answer, in its write",
         glued,
         {},
         {{0, "ATI\r"}, {500, "010C\r"}, {900, "ATRV\r"}},
         1000,
         {{0, "ELM327 v1.5\r\r>"}, {500, "ELM327 v1.5\r\r>" + RPM0 + "\r>"}, {900, RPM0 + "\r>12.3V\r\r>"}}},
        {"unasked frames as messages of their own, in the adapter's format of the moment",
         unasked,
         {},
         {{60, "ATH1\r"}},
         120,
         {{50, "41 0C 0B B8\r\r>"}, {60, "OK\r\r>"}, {100, "7E8 04 41 0C 0D 7A 00 00 00\r\r>"}}},
        {"unasked frames printed inside the next answer, in front of its lines",
         inside,
         {},
         {{120, "010C\r"}, {130, "ATI\r"}, {160, "010C\r"}},
         170,
         // The ECM's frames at 50 and 100 ms, then its answer and the TCM's; at 150 ms one more.
         {{120, "41 0C 0B B8\r41 0C 0D 7A\r" + std::string("41 0C 0F 3C\r41 0C 0B B8\r\r>")},
          {130, "ELM327 v1.5\r\r>"},
          {160, "41 0C 10 FE\r" + std::string("41 0C 12 C0\r41 0C 0D 7A\r\r>")}}},
        {"a unit answering another PID or MID than asked",
         other,
         {},
         {{0, "010D\r"}, {10, "06001\r"}},
         100,
         {{0, RPM0 + "\r>"}, {10, "46 20 80 00 00 80\r\r>"}}},
        {"the chip restarting unasked, back at its defaults",
         restart,
         {},
         {{0, "ATH1\r"}, {1200, "ATI\r"}},
         1300,
         {{0, "OK\r\r>"}, {1000, "LV RESET\r\rELM327 v1.5\r\r>"}, {1200, "ATI\r"}, {1200, "ELM327 v1.5\r\r>"}}},
        {"a restart that prints only its banner", banner, {}, {}, 2000, {{1000, "\rELM327 v1.5\r\r>"}}},
        {"silence: every byte taken, nothing answered; copies on their way still arrive",
         silent,
         {},
         {{900, "ATI\r"}, {1000, "ATI\r"}, {1100, "ATE1\r"}, {1200, "0100\r"}},
         1500,
         {{900, "ELM327 v1.5\r\r>"}, {1200, "ELM327 v1.5\r\r>"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool serving : {false, true}) {
            Engine engine(Scenario::load("petrol_can"));
            prepare(engine, row.faults, row.latencies);
            EXPECT_EQ(serving ? served(engine, row.steps, row.endMs) : fed(engine, row.steps, row.endMs), row.expected)
                << (serving ? "served" : "fed");
        }
    }
}

TEST(ElmsimLinkFaults, EachClientsLinkCountsItsOwnTimeAndTheRestartComesOnce)
{
    Engine engine(Scenario::load("petrol_can"));
    LinkFaults faults = copies(100);
    faults.restartAtMs = 500;
    faults.silentAfterMs = 1000;
    prepare(engine, faults);
    const std::string id = "ELM327 v1.5\r\r>";
    // The first client leaves with a copy on its way (due at 1050).
    EXPECT_EQ(served(engine, {{0, "ATI\r"}, {950, "ATE0\r"}}, 1000),
              (Writes{{0, id}, {100, id}, {500, "LV RESET\r\r" + id}, {950, "ATE0\r"}, {950, "OK\r\r>"}}));
    // The next one, five seconds on: its own second of service before the
    // silence, no copy of the client before and no second restart.
    EXPECT_EQ(served(engine, {{5000, "ATI\r"}, {6200, "ATI\r"}}, 6500, 5000), (Writes{{5000, id}, {5100, id}}));
}

TEST(ElmsimLinkFaults, TheAnswerLogPairsEachRequestWithItsAnswer)
{
    Engine engine(Scenario::load("petrol_can"));
    LinkFaults glued = copies(0);
    glued.copyGlued = true;
    prepare(engine, glued, {{"010C", 25}});
    fed(engine, {{0, "010C\r"}, {40, "ATI\r"}, {70, "010C\r"}, {90, "\r"}}, 100);
    const std::vector<AnsweredRequest> log = engine.answerLog();
    ASSERT_EQ(log.size(), 3u); // OBD requests only; a lone CR repeats the last one
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"010C", RPM0 + "\r>"}, {"010C", RPM1 + "\r>"}, {"010C", RPM2 + "\r>"}};
    // When each answer was written, after its latency (the lone CR came while
    // the second waited); the log holds the answer without the copy glued in front.
    const long at[] = {25, 95, 120};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].command, expected[i].first);
        EXPECT_EQ(log[i].answer, expected[i].second);
        EXPECT_EQ(log[i].at, Clock::time_point(milliseconds(at[i])));
    }
    // Bounded like the command log.
    engine.setCommandLogLimit(1);
    ASSERT_EQ(engine.answerLog().size(), 1u);
    EXPECT_EQ(engine.answerLog().front().answer, expected.back().second);
    engine.setCommandLogLimit(0);
    engine.transcript("010C\r");
    EXPECT_TRUE(engine.answerLog().empty());
}

TEST(ElmsimLinkFaults, TheScenarioCarriesThemAndRejectsTheirMistakes)
{
    const Scenario s = Scenario::fromJson(R"({"linkFaults": {
        "copies": {"delayMs": 100, "obdOnly": true, "from": 5, "until": 25.5},
        "unasked": {"pid": "0C", "everyMs": 50, "inside": true},
        "answersOther": {"0600": "0620"},
        "restart": {"at": 10, "lvReset": false},
        "silentAfter": 30}})");
    EXPECT_EQ(s.linkFaults.describe(),
              "a copy of every OBD answer 100 ms later from 5 s until 25.5 s; unasked frames of PID 0C every 50 ms "
              "inside the next answer; 0600 answered as 0620; a restart banner at 10 s; silent after 30 s");
    EXPECT_EQ(Scenario::fromJson("{}").linkFaults.describe(), "none");
    for (const char* bad :
         {R"({"linkFaults": {"copies": {"from": 5, "until": 2}}})",
          R"({"linkFaults": {"unasked": {"pid": "0C", "everyMs": 0}}})",
          R"({"linkFaults": {"answersOther": {"06": "xx"}}})", R"({"linkFaults": {"silentAfter": -1}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Scenario::fromJson(bad), std::runtime_error);
    }
    Engine engine(Scenario::load("petrol_can"));
    LinkFaults never;
    never.unaskedPid = 0x0C;
    EXPECT_THROW(engine.setLinkFaults(never), std::runtime_error);
}

// The served link in real time: the engine's own loop writes the copies
// and the restart when nobody pumps it, and takes up faults set meanwhile.
TEST(ElmsimLinkFaults, AServedLinkGetsThemOnItsOwn)
{
    Simulator sim(Scenario::load("petrol_can"));
    auto bridge = std::make_shared<obd::DataBridge>();
    bridge->setDelimiter('>');
    sim.setLinkFaults(copies(50));
    sim.attach(bridge);
    auto next = [&] {
        std::vector<uint8_t> out;
        return bridge->receive(out, 3000) ? std::string(out.begin(), out.end()) : std::string();
    };
    const std::string command = "ATE0\r";
    bridge->send(std::vector<uint8_t>(command.begin(), command.end()));
    EXPECT_EQ(next(), "ATE0\rOK\r\r");
    EXPECT_EQ(next(), "OK\r\r"); // the copy, 50 ms later
    LinkFaults restart = copies(50);
    restart.restartAtMs = 0; // a time of the link already past: at once
    sim.setLinkFaults(restart);
    EXPECT_EQ(next(), "LV RESET\r\rELM327 v1.5\r\r");
}
