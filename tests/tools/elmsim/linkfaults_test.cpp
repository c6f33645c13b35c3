// The faults of the adapter's link and of the chip between commands: the
// bytes each puts on the wire and when, in the link's own time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// One piece of host input. Steps are listed in ascending order of `at`, because both ways of
// running them take them in list order and look only at the next one.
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
    // An `endMs` of 0 means the link does not hang up, which is how fed() uses it: it has no steps
    // and reads serve only as waits. `startMs` sets the clock ahead, so a second client can
    // connect later than the first.
    ClockLink(std::vector<Step> steps = {}, long endMs = 0, long startMs = 0)
        : m_steps(std::move(steps))
        , m_endMs(endMs)
        , m_now(startMs)
    {
    }
    // True with nothing added to `bytes` is a time-out; false means the host is gone. No real time
    // passes in either case.
    bool read(std::string& bytes, int timeoutMs) override
    {
        long until = ms() + std::max(timeoutMs, 0);
        // At most one step is handed over per read, so two steps due within the same wait arrive
        // in two reads. With the clock at 60, a time-out of 50 and a step at 100, the read ends at
        // 100 instead of 110.
        if (m_next < m_steps.size() && m_steps[m_next].at <= until) {
            // The max keeps the clock from running backwards when the step's time went by while
            // the engine was waiting out something else; its bytes then arrive at the current
            // time.
            m_now = std::max(m_now, milliseconds(m_steps[m_next].at));
            bytes += m_steps[m_next++].input;
            return true;
        }
        if (m_endMs > 0 && ms() >= m_endMs)
            return false; // the host hangs up
        // The last wait is cut short at the end, so the engine gets one more turn at exactly
        // `endMs` before the next read fails. At 990 with an end of 1000 and a time-out of 50, the
        // clock stops at 1000, not 1040.
        m_now = milliseconds(m_endMs > 0 ? std::min(until, m_endMs) : until);
        return true;
    }
    bool write(const std::string& bytes) override
    {
        writes.emplace_back(ms(), bytes);
        return true;
    }
    // The link's zero is the clock's epoch, so a time of n ms on the link compares equal to
    // time_point(milliseconds(n)), as the answer log tests rely on.
    Clock::time_point now() override { return Clock::time_point(m_now); }
    long ms() const { return static_cast<long>(m_now.count()); }

    // Moves the clock to `ms`, pumping the engine at every write that falls due on the way.
    void runUntil(Engine& engine, long ms)
    {
        for (;;) {
            // Pumping comes before asking for the next due time, so that what is due now is
            // written with the present time before the clock jumps on.
            engine.pump(*this);
            const std::optional<Clock::time_point> due = engine.nextDue();
            // A write due exactly at `ms` still belongs to this run; one due later stays with the
            // engine for a later call.
            if (!due || *due > Clock::time_point(milliseconds(ms)))
                break;
            m_now = std::chrono::duration_cast<milliseconds>(due->time_since_epoch());
        }
        // The clock may already be past `ms`, since feeding a command with a latency moves it. A
        // command fed at 70 with 25 ms of latency leaves it at 95, and a following run until 90
        // must not take it back.
        m_now = std::max(m_now, milliseconds(ms));
        engine.pump(*this);
    }

    Writes writes;

private:
    std::vector<Step> m_steps;
    // Index of the first step not yet handed over.
    size_t m_next = 0;
    long m_endMs;
    milliseconds m_now{0};
};

// The ECM's and the TCM's answers to 010C as the ramp climbs (headers off).
const std::string RPM0 = "41 0C 0B B8\r41 0C 0B B8\r";
// Each reading raises a unit's raw value by 450: 0BB8 is 3000, 0D7A is 3450, 0F3C is 3900. In the
// quarter turns of PID 0C that is 750, 862.5 and 975 rpm. The number of a constant is thus how
// many times the value was read before, which shows whether a fault has used up a reading.
const std::string RPM1 = "41 0C 0D 7A\r41 0C 0D 7A\r";
const std::string RPM2 = "41 0C 0F 3C\r41 0C 0F 3C\r";
// Their answers to 0100, and the adapter's to ATI and ATRV.
const std::string PIDS = "41 00 BE 3F B8 13\r41 00 98 18 80 01\r\r>";
// This and the other full answers carry the blank line and the prompt. The RPM constants stop
// short of them, so that other lines can be joined on before "\r>" is added.
const std::string ID = "ELM327 v1.5\r\r>";
const std::string VOLTS = "12.3V\r\r>";

LinkFaults copies(int delayMs)
{
    LinkFaults f;
    f.copies = true;
    // The delay counts from the moment the answer is written, not from its request: an answer that
    // goes out at 260 after its latency has its copy at 360.
    f.copyDelayMs = delayMs;
    return f;
}

// `times` copies of every answer, every lateEvery-th copy lateMs late.
LinkFaults copies(int delayMs, int times, int lateEvery = 0, int lateMs = 0)
{
    // The count behind lateEvery runs on from one answer to the next. With three copies, every 2nd
    // one 50 ms late, the first answer makes copies 1 to 3 and the second 4 to 6, so copies 2, 4
    // and 6 are late: one of the first answer and two of the second.
    LinkFaults f = copies(delayMs);
    f.copyTimes = times;
    f.copyLateEvery = lateEvery;
    f.copyLateMs = lateMs;
    return f;
}

// Copies on a link that keeps its order.
LinkFaults held(int delayMs, int times = 1, int lateEvery = 0, int lateMs = 0)
{
    // Whatever is written while a copy is on its way waits until the latest copy has gone. For
    // held(100, 3, 3, 100), the answer at 0 has copies due at 100, 100 and 200, so an answer ready
    // at 50 goes out at 200 and its own copies count from there, at 300, 300 and 400.
    LinkFaults f = copies(delayMs, times, lateEvery, lateMs);
    f.copyHeld = true;
    return f;
}

// Gives the bare bool at the end of a frames() call a readable name.
constexpr bool INSIDE = true;

// Unasked frames of `pid` every `everyMs`, of the car's value unless one is given.
UnaskedFrames frames(uint8_t pid, int everyMs, const std::string& value = "", bool inside = false)
{
    UnaskedFrames f;
    f.pid = pid;
    f.everyMs = everyMs;
    // An empty value makes the frame read the car, which moves the ramp on like a request does:
    // two frames of 0C carry 0BB8 and then 0D7A. A given value leaves the ramp where it was.
    f.value = value;
    f.inside = inside;
    return f;
}

// The same, from and until those times of the link.
UnaskedFrames within(UnaskedFrames f, int64_t fromMs, std::optional<int64_t> untilMs)
{
    // The interval counts from `fromMs`, so the first frame comes one interval after it: every 150
    // ms from 100 gives 250 and 400. No `untilMs` means no end; with an end at 250, frames every
    // 100 ms from 0 stop after 200.
    f.fromMs = fromMs;
    f.untilMs = untilMs;
    return f;
}

LinkFaults unasked(std::vector<UnaskedFrames> frames)
{
    LinkFaults f;
    f.unasked = std::move(frames);
    return f;
}

// petrol_can with its echo off and protocol 6 set, then the faults.
void prepare(Engine& engine, const LinkFaults& faults, const std::map<std::string, int>& latencies = {})
{
    // The set-up commands run before the faults are set, so that their answers cause no copies and
    // the wire starts out empty. Neither is an OBD request, so the ramp is still at its first
    // value.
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
        // Everything due before the step is written first, at its own time. Only then are the
        // step's bytes fed, as they would come in on a live wire.
        link.runUntil(engine, step.at);
        engine.feed(link, step.input);
    }
    // Carries the clock past the last step, so that copies, frames or a restart still due by
    // `endMs` are written too.
    link.runUntil(engine, endMs);
    return link.writes;
}

// The same with the engine serving the link, as the front ends run it.
Writes served(Engine& engine, const std::vector<Step>& steps, long endMs, long startMs = 0)
{
    ClockLink link(steps, endMs, startMs);
    // The flag stays false: serve() returns because the link's read fails at `endMs`. An `endMs`
    // of 0 would therefore keep it running without end.
    std::atomic<bool> stop{false};
    engine.serve(link, stop);
    return link.writes;
}

} // namespace

// Each row is a table of exact writes: the bytes, how they are split into writes, and the
// millisecond of each. A copy that arrives in the right order but glued to its neighbour, or one
// millisecond off, fails the row.
TEST(ElmsimLinkFaults, BytesOnTheWireAndTheirTimes)
{
    LinkFaults obdOnly = copies(100);
    obdOnly.copyObdOnly = true;
    LinkFaults window = copies(50);
    // The time that counts is when the answer is written. With this window, the answer at 1500
    // gets its copy at 1550, while those at 500 and 2500 get none.
    window.copyFromMs = 1000;
    window.copyUntilMs = 2000;
    // A glued copy has no time of its own even with a delay of 0: it waits for the next answer and
    // goes out in the same write, ahead of it. The copy of the last answer in the row is therefore
    // not seen at all.
    LinkFaults glued = copies(0);
    glued.copyGlued = true;
    LinkFaults gluedTwice = copies(0, 2);
    gluedTwice.copyGlued = true;
    // The copy due at 200 holds back the frames of 60, 120 and 180 and the restart of 150. All
    // leave at 200, in the order they came up, with the restart between the second and third
    // frame. The frame of 240 finds nothing ahead of it and keeps its time.
    LinkFaults heldAndMore = held(200);
    heldAndMore.unasked = {frames(0x0D, 60, "2A")};
    heldAndMore.restartAtMs = 150;
    LinkFaults other;
    // The lower-case "010d" has to match the request 010D. The second pair covers a monitor
    // request, whose answer then begins 46 20 although 06001 was asked.
    other.answersOther = {{"010d", "010C"}, {"0600", "0620"}};
    LinkFaults restart;
    // The restart undoes the ATE0 of prepare() as well, which is why the ATI at 1200 comes back
    // with its echo.
    restart.restartAtMs = 1000;
    LinkFaults banner = restart;
    banner.restartLvReset = false;
    LinkFaults silent = copies(300);
    // Silence starts between an answer and its copy: the ATI at 900 is answered and its copy still
    // arrives at 1200, though the commands from 1000 on get nothing, not even an echo.
    silent.silentAfterMs = 1000;

    struct Row {
        const char* name;
        LinkFaults faults;
        std::map<std::string, int> latencies;
        std::vector<Step> steps;
        long endMs;
        Writes expected;
        const char* scenario = "petrol_can";
    };
    // The expected bytes are written out by hand rather than computed. In the last row the check
    // byte is the sum of the bytes before it, modulo 256: 84 F1 11 41 0C 1A F8 add up to 741, and
    // 741 - 512 is 229, or E5.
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
         unasked({frames(0x0C, 50)}),
         {},
         {{60, "ATH1\r"}},
         120,
         {{50, "41 0C 0B B8\r\r>"}, {60, "OK\r\r>"}, {100, "7E8 04 41 0C 0D 7A 00 00 00\r\r>"}}},
        {"unasked frames printed inside the next answer, in front of its lines",
         unasked({frames(0x0C, 50, "", INSIDE)}),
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
        {"each answer copied three times, every 2nd copy 50 ms late",
         copies(100, 3, 2, 50),
         {},
         {{0, "ATI\r"}, {500, "ATRV\r"}},
         1000,
         // Copies 1 to 3 of the first answer, 4 to 6 of the second.
         {{0, ID}, {100, ID}, {100, ID}, {150, ID}, {500, VOLTS}, {600, VOLTS}, {650, VOLTS}, {650, VOLTS}}},
        {"two copies glued in front of the next answer",
         gluedTwice,
         {},
         {{0, "ATI\r"}, {500, "ATRV\r"}, {900, "010C\r"}},
         1000,
         {{0, ID}, {500, ID + ID + VOLTS}, {900, VOLTS + VOLTS + RPM0 + "\r>"}}},
        {"a link that keeps its order: the next answer waits behind the copy, its own copy after it",
         held(100),
         {},
         {{0, "010C\r"}, {30, "0100\r"}, {150, "ATI\r"}},
         400,
         {{0, RPM0 + "\r>"}, {100, RPM0 + "\r>"}, {100, PIDS}, {200, PIDS}, {200, ID}, {300, ID}}},
        {"a link that keeps its order: the echo waits behind the copy as the answer does",
         held(100),
         {},
         {{0, "ATE1\r"}, {30, "ATI\r"}},
         300,
         {{0, "OK\r\r>"}, {100, "OK\r\r>"}, {100, "ATI\r"}, {100, ID}, {200, ID}}},
        {"a link that keeps its order, behind the latest of three copies, one of them late",
         held(100, 3, 3, 100),
         {},
         {{0, "ATI\r"}, {50, "ATRV\r"}},
         500,
         {{0, ID}, {100, ID}, {100, ID}, {200, ID}, {200, VOLTS}, {300, VOLTS}, {300, VOLTS}, {400, VOLTS}}},
        {"a link that keeps its order: unasked frames and a restart's banner wait behind the copy too",
         heldAndMore,
         {},
         {{0, "ATI\r"}},
         250,
         {{0, ID},
          {200, ID},
          {200, "41 0D 2A\r\r>"},
          {200, "41 0D 2A\r\r>"},
          {200, "LV RESET\r\rELM327 v1.5\r\r>"},
          {200, "41 0D 2A\r\r>"},
          {240, "41 0D 2A\r\r>"}}},
        {"unasked frames of two PIDs, each from and until its own time, one with a value of its own",
         unasked({within(frames(0x0C, 100), 0, 250), within(frames(0x0D, 150, "2A"), 100, std::nullopt)}),
         {},
         {{300, "ATH1\r"}},
         450,
         {{100, "41 0C 0B B8\r\r>"},
          {200, "41 0C 0D 7A\r\r>"},
          {250, "41 0D 2A\r\r>"},
          {300, "OK\r\r>"},
          {400, "7E8 03 41 0D 2A 00 00 00 00\r\r>"}}},
        {"unasked frames of two PIDs inside the next answer, in the order they came; the car's own value unmoved",
         unasked({frames(0x0C, 40, "1AF8", INSIDE), within(frames(0x0D, 50, "2A", INSIDE), 0, 120)}),
         {},
         {{130, "010C\r"}, {200, "010C\r"}},
         210,
         // 0C at 40, 80, 120, 160, 200; 0D at 50 and 100 only.
         {{130, "41 0C 1A F8\r41 0D 2A\r41 0C 1A F8\r41 0D 2A\r41 0C 1A F8\r" + RPM0 + "\r>"},
          {200, "41 0C 1A F8\r41 0C 1A F8\r" + RPM1 + "\r>"}}},
        {"frames with a value of their own come from the unit that has the PID, else from the first",
         unasked({frames(0x65, 50, "0102"), frames(0xA6, 50, "00012345")}),
         {},
         {{0, "ATS0\r"}, {10, "ATH1\r"}},
         60,
         {{0, "OK\r\r>"}, {10, "OK\r\r>"}, {50, "7E90441650102000000\r\r>"}, {50, "7E80641A60001234500\r\r>"}}},
        {"frames with a value of their own on an older bus, its check byte computed",
         unasked({frames(0x0C, 50, "1AF8")}),
         {},
         {{0, "ATH1\r"}},
         60,
         {{0, "OK\r\r>"}, {50, "84 F1 11 41 0C 1A F8 E5\r\r>"}},
         "kwp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both ways of running the engine must put the same writes on the wire. Each gets an
        // engine of its own, because the ramp, the echo setting and a restart already made would
        // carry over from one run to the next.
        for (bool serving : {false, true}) {
            Engine engine(Scenario::load(row.scenario));
            prepare(engine, row.faults, row.latencies);
            EXPECT_EQ(serving ? served(engine, row.steps, row.endMs) : fed(engine, row.steps, row.endMs), row.expected)
                << (serving ? "served" : "fed");
        }
    }
}

TEST(ElmsimLinkFaults, EachClientsLinkCountsItsOwnTimeAndTheRestartComesOnce)
{
    // One engine serves both clients, so its settings last while the link's time starts anew. The
    // restart at 500 brings the echo back, hence the echoed ATE0 at 950; that command then still
    // holds for the second client, whose ATI at 5000 has no echo.
    Engine engine(Scenario::load("petrol_can"));
    // Only answers are copied, not the restart's banner: it goes out at 500 and nothing follows at
    // 600.
    LinkFaults faults = copies(100);
    faults.restartAtMs = 500;
    // Counted from when a client's link begins. For the second client, which starts at 5000,
    // silence begins at 6000, so its ATI at 5000 is answered and the one at 6200 is not.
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
    // The ATI between the requests leaves a copy to be glued in front of the second 010C answer.
    // The write on the wire thus holds more than the logged answer.
    fed(engine, {{0, "010C\r"}, {40, "ATI\r"}, {70, "010C\r"}, {90, "\r"}}, 100);
    const std::vector<AnsweredRequest> log = engine.answerLog();
    // An assertion that ends the test, because the loop below indexes `expected` and `at` by the
    // log's size.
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
    // Lowering the limit trims the log at once and keeps the newest entry.
    ASSERT_EQ(engine.answerLog().size(), 1u);
    EXPECT_EQ(engine.answerLog().front().answer, expected.back().second);
    // A limit of 0 empties the log and keeps it empty: the request that follows leaves no entry.
    engine.setCommandLogLimit(0);
    engine.transcript("010C\r");
    EXPECT_TRUE(engine.answerLog().empty());
}

TEST(ElmsimLinkFaults, TheScenarioCarriesThemAndRejectsTheirMistakes)
{
    // Times named from, until, at and silentAfter are in seconds and may have a fraction; those
    // ending in Ms are whole milliseconds. A single kind of unasked frames may stand as an object
    // without a list around it.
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
    // The engine checks the faults itself, so those built in code are refused as well as those
    // read from a scenario.
    EXPECT_THROW(engine.setLinkFaults(unasked({frames(0x0C, 0)})), std::runtime_error);
}

// Delays drawn from a range: each copy's own, within the range (a late
// one that much later), not all the same, and the same again on every run
// and whenever the faults are set again. Read back from when the copies of
// answers a second apart arrive.
TEST(ElmsimLinkFaults, DrawnDelaysStayInTheirRangeVaryAndRepeat)
{
    struct Row {
        const char* name;
        int times;
        int minMs;
        int maxMs; // 0: no draw
        int lateEvery;
        int lateMs;
    };
    // The lateness in these rows is larger than the width of the draw, so a late copy cannot be
    // mistaken for a slow one: on-time copies come within 150 ms, late ones from 450 on. The last
    // row has no draw, so its copies come at 100 or 400.
    const Row rows[] = {
        {"one copy, 50 to 150 ms", 1, 50, 150, 0, 0},
        {"two copies, each its own draw", 2, 50, 150, 0, 0},
        {"three copies, every 3rd 400 ms late", 3, 50, 150, 3, 400},
        {"one copy, every 4th 400 ms late", 1, 50, 150, 4, 400},
        {"two copies 100 ms, every 3rd 300 ms late", 2, 100, 0, 3, 300},
    };
    constexpr long ANSWERS = 12;
    // A second between answers is more than the longest delay, 150 + 400 = 550 ms, so each copy
    // can be told to belong to the answer just before it.
    std::vector<Step> steps;
    for (long k = 0; k < ANSWERS; ++k)
        steps.push_back({k * 1000, "ATI\r"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkFaults faults = copies(row.minMs, row.times, row.lateEvery, row.lateMs);
        faults.copyDelayMaxMs = row.maxMs;
        Engine engine(Scenario::load("petrol_can"));
        prepare(engine, faults);
        const Writes first = fed(engine, steps, ANSWERS * 1000);
        // Setting the same faults again has to start the draws from the beginning; otherwise the
        // second run would go on with new delays and differ from the first.
        engine.setLinkFaults(faults);
        EXPECT_EQ(fed(engine, steps, ANSWERS * 1000), first) << "the faults set again";
        Engine other(Scenario::load("petrol_can"));
        prepare(other, faults);
        EXPECT_EQ(served(other, steps, ANSWERS * 1000), first) << "another engine, served";

        // A `maxMs` of 0 is below `minMs`, so the range shrinks to the fixed delay.
        const int maxMs = std::max(row.minMs, row.maxMs);
        std::set<long> drawn;
        // Kept outside the loop over the answers because the engine counts copies across them,
        // too.
        long copiesMade = 0;
        for (long k = 0; k < ANSWERS; ++k) {
            SCOPED_TRACE(k);
            std::vector<long> delays;
            for (const auto& [at, text] : first) {
                // The lower bound is strict in order to leave out the answer itself, which is
                // written at exactly k * 1000.
                if (at > k * 1000 && at < (k + 1) * 1000) {
                    EXPECT_EQ(text, "ELM327 v1.5\r\r>");
                    delays.push_back(at - k * 1000);
                }
            }
            ASSERT_EQ(delays.size(), static_cast<size_t>(row.times));
            // How many of this answer's copies should be late. With two copies and every 3rd late,
            // the first answer makes copies 1 and 2 and expects none; the second makes 3 and 4 and
            // expects one; the third makes 5 and 6 and expects one.
            long lateExpected = 0;
            for (int i = 0; i < row.times; ++i)
                lateExpected += row.lateEvery > 0 && ++copiesMade % row.lateEvery == 0 ? 1 : 0;
            long late = 0;
            for (long delay : delays) {
                const bool isLate = delay > maxMs;
                // Takes the lateness off again, so that the draw beneath it is held to the same
                // range as that of a copy on time.
                const long base = isLate ? delay - row.lateMs : delay;
                EXPECT_GE(base, row.minMs) << delay;
                EXPECT_LE(base, maxMs) << delay;
                late += isLate ? 1 : 0;
                // Collects the delays without their lateness, so that a late copy alone does not
                // pass for a varying draw.
                drawn.insert(base);
            }
            EXPECT_EQ(late, lateExpected);
        }
        // Checks both directions: a range must give more than one delay, and a fixed delay must
        // give just one.
        EXPECT_EQ(drawn.size() > 1, row.maxMs > row.minMs) << "delays that vary";
    }
}

// An answer held behind a copy is logged as written when it went out.
TEST(ElmsimLinkFaults, AnAnswerHeldBehindACopyIsLoggedWhenItWentOut)
{
    Engine engine(Scenario::load("petrol_can"));
    // The copy of the 010C answer is due at 100, so the answer to 0100, asked at 30, waits until
    // then. The log must show 100, not 30.
    prepare(engine, held(100));
    fed(engine, {{0, "010C\r"}, {30, "0100\r"}}, 300);
    const std::vector<AnsweredRequest> log = engine.answerLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, "010C");
    EXPECT_EQ(log[0].at, Clock::time_point(milliseconds(0)));
    EXPECT_EQ(log[1].command, "0100");
    EXPECT_EQ(log[1].answer, PIDS);
    EXPECT_EQ(log[1].at, Clock::time_point(milliseconds(100)));
}

TEST(ElmsimLinkFaults, TheScenarioCarriesTheRicherCopiesAndSeveralKindsOfUnaskedFrames)
{
    // Hex is taken in either case and with spaces: "0d" and "2a" read as 0D and 2A, and "1A F8" as
    // 1AF8.
    const Scenario s = Scenario::fromJson(R"({"linkFaults": {
        "copies": {"delayMs": 50, "delayMaxMs": 150, "times": 2, "lateEvery": 3, "lateMs": 400, "held": true,
                   "glued": false, "obdOnly": true, "from": 1, "until": 9},
        "unasked": [{"pid": "0C", "everyMs": 100},
                    {"pid": "0d", "everyMs": 40, "inside": true, "value": "2a", "from": 2.5, "until": 4},
                    {"pid": "0C", "everyMs": 50, "value": "1A F8"}]}})");
    const LinkFaults& f = s.linkFaults;
    EXPECT_EQ(f.copyTimes, 2);
    EXPECT_EQ(f.copyDelayMaxMs, 150);
    EXPECT_TRUE(f.copyHeld);
    ASSERT_EQ(f.unasked.size(), 2u); // the second 0C in place of the first
    // The later entry takes over the slot of the earlier one, so 0C stays ahead of 0D. This
    // replacing happens when a scenario is read; handing the engine two kinds of the same PID is
    // an error.
    EXPECT_EQ(f.unasked[0].everyMs, 50);
    EXPECT_EQ(f.unasked[1].fromMs, 2500);
    EXPECT_EQ(f.unasked[1].untilMs, 4000);
    EXPECT_EQ(f.describe(),
              "2 copies of every OBD answer 50 to 150 ms later from 1 s until 9 s, every 3rd copy 400 ms late, what "
              "the adapter writes meanwhile held behind; unasked frames of PID 0C valued 1AF8 every 50 ms; unasked "
              "frames of PID 0D valued 2A every 40 ms inside the next answer from 2.5 s until 4 s");
}

TEST(ElmsimLinkFaults, TheScenarioRefusesWhatItDoesNotKnowNamingTheKey)
{
    struct Row {
        const char* json;
        const char* message; // in the error's text
    };
    // The error names the full path of the key. An entry of a list is given its index, as in
    // unasked[0], while an object standing alone has none, as in unasked.pid. Some rows give only
    // the start of the message and leave its end open.
    const Row rows[] = {
        {R"({"linkFaults": "copies"})", "linkFaults: an object, not a string"},
        {R"({"linkFaults": null})", "linkFaults: an object, not null"},
        {R"({"linkFaults": {"copiez": {}}})", "linkFaults.copiez: unknown key"},
        {R"({"linkFaults": {"copies": {"delayMz": 100}}})", "linkFaults.copies.delayMz: unknown key"},
        {R"({"linkFaults": {"copies": [100]}})", "linkFaults.copies: an object, not a list"},
        {R"({"linkFaults": {"copies": {"delayMs": "abc"}}})", R"(linkFaults.copies.delayMs: a number, not "abc")"},
        {R"({"linkFaults": {"copies": {"delayMs": 1.5}}})", "linkFaults.copies.delayMs: a whole number, not 1.5"},
        {R"({"linkFaults": {"copies": {"times": 4}}})", "linkFaults.copies.times: a number from 1 to 3, not 4"},
        {R"({"linkFaults": {"copies": {"delayMs": 100, "delayMaxMs": 50}}})",
         "linkFaults.copies.delayMaxMs: a number not below delayMs (100), not 50"},
        {R"({"linkFaults": {"copies": {"lateEvery": -1}}})", "linkFaults.copies.lateEvery: a number from 0"},
        {R"({"linkFaults": {"copies": {"held": "yes"}}})", R"(linkFaults.copies.held: true or false, not "yes")"},
        {R"({"linkFaults": {"copies": {"from": 5, "until": 2}}})", "linkFaults.copies.until: a time after from"},
        {R"({"linkFaults": {"unasked": "0C"}})", R"(linkFaults.unasked: a list of objects, not "0C")"},
        {R"({"linkFaults": {"unasked": [{"pid": "0C", "everyMs": 50}, 7]}})",
         "linkFaults.unasked[1]: an object, not a number"},
        {R"({"linkFaults": {"unasked": [{"pid": "0C", "everyMs": 50, "insde": true}]}})",
         "linkFaults.unasked[0].insde: unknown key"},
        {R"({"linkFaults": {"unasked": {"pid": 12, "everyMs": 50}}})", "linkFaults.unasked.pid: a string, not 12"},
        {R"({"linkFaults": {"unasked": {"pid": "10C", "everyMs": 50}}})", R"(linkFaults.unasked.pid: a PID in hex)"},
        {R"({"linkFaults": {"unasked": {"pid": "0C"}}})", "linkFaults.unasked.everyMs: missing"},
        {R"({"linkFaults": {"unasked": {"pid": "0C", "everyMs": 50, "value": "1AF"}}})",
         R"(linkFaults.unasked.value: 1 to 32 data bytes in hex ("1AF8"), not "1AF")"},
        {R"({"linkFaults": {"unasked": {"pid": "0C", "everyMs": 50, "from": "soon"}}})",
         R"(linkFaults.unasked.from: a number of seconds, not "soon")"},
        {R"({"linkFaults": {"answersOther": {"0600": 620}}})",
         "linkFaults.answersOther.0600: a request in hex, not 620"},
        {R"({"linkFaults": {"answersOther": ["0600"]}})", "linkFaults.answersOther: an object, not a list"},
        {R"({"linkFaults": {"restart": {"at": 1, "lvreset": false}}})", "linkFaults.restart.lvreset: unknown key"},
        {R"({"linkFaults": {"restart": 10}})", "linkFaults.restart: an object, not a number"},
        {R"({"linkFaults": {"silentAfter": "30"}})", R"(linkFaults.silentAfter: a number of seconds, not "30")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        // Written out instead of EXPECT_THROW, because the text of the error is checked as well.
        // ADD_FAILURE is reached only if the scenario was accepted, and does not throw, so it does
        // not end up in the catch below.
        try {
            Scenario::fromJson(row.json);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
}

TEST(ElmsimLinkFaults, FaultsOutOfRangeAreRefusedNamingTheField)
{
    struct Row {
        const char* field; // in the error's text
        LinkFaults faults;
    };
    // Starts from faults that are accepted and spoils a single field, so the refusal can come only
    // from that field.
    auto with = [](auto change) {
        LinkFaults f = copies(100);
        change(f);
        return f;
    };
    // Some values are wrong only in relation to another: a longest delay of 50 is below the delay
    // of 100, and a window from 500 until 500 has no length.
    const Row rows[] = {
        {"copyTimes", with([](LinkFaults& f) { f.copyTimes = 0; })},
        {"copyTimes", with([](LinkFaults& f) { f.copyTimes = 4; })},
        {"copyDelayMs", with([](LinkFaults& f) { f.copyDelayMs = -1; })},
        {"copyDelayMaxMs", with([](LinkFaults& f) { f.copyDelayMaxMs = 50; })},
        {"copyDelayMaxMs", with([](LinkFaults& f) { f.copyDelayMaxMs = -1; })},
        {"copyLateEvery", with([](LinkFaults& f) { f.copyLateEvery = -2; })},
        {"copyLateMs", with([](LinkFaults& f) { f.copyLateMs = -1; })},
        {"copyUntilMs", with([](LinkFaults& f) { f.copyUntilMs = 0; })},
        {"PID 0C twice", unasked({frames(0x0C, 50), frames(0x0C, 20)})},
        {"everyMs", unasked({frames(0x0C, -5)})},
        {"value", unasked({frames(0x0C, 50, "1AG8")})},
        {"untilMs", unasked({within(frames(0x0C, 50), 500, 500)})},
    };
    Engine engine(Scenario::load("petrol_can"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        try {
            engine.setLinkFaults(row.faults);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(row.field), std::string::npos) << e.what();
        }
    }
    // At the edges of their ranges they are taken.
    LinkFaults edges = held(100, 3, 1, 0);
    edges.copyDelayMaxMs = 100;
    edges.unasked = {frames(0x0C, 1, "00"), frames(0x0D, 1)};
    EXPECT_NO_THROW(engine.setLinkFaults(edges));
}

// The served link in real time: the engine's own loop writes the copies
// and the restart when nobody pumps it, and takes up faults set meanwhile.
TEST(ElmsimLinkFaults, AServedLinkGetsThemOnItsOwn)
{
    Simulator sim(Scenario::load("petrol_can"));
    auto bridge = std::make_shared<obd::DataBridge>();
    // The bridge splits what it receives at the prompt and drops it, so the texts expected below
    // end before the '>'.
    bridge->setDelimiter('>');
    sim.setLinkFaults(copies(50));
    sim.attach(bridge);
    auto next = [&] {
        std::vector<uint8_t> out;
        // The time-out turns an absent write into an empty string, so the comparison fails instead
        // of the test hanging.
        return bridge->receive(out, 3000) ? std::string(out.begin(), out.end()) : std::string();
    };
    const std::string command = "ATE0\r";
    bridge->send(std::vector<uint8_t>(command.begin(), command.end()));
    // This simulator has not been through prepare(), so its echo is still on. ATE0 is echoed
    // before it takes effect, and echo and answer come as one text because no prompt stands
    // between them. The copy that follows holds the answer without the echo.
    EXPECT_EQ(next(), "ATE0\rOK\r\r");
    EXPECT_EQ(next(), "OK\r\r"); // the copy, 50 ms later
    LinkFaults restart = copies(50);
    restart.restartAtMs = 0; // a time of the link already past: at once
    // Set while the engine's loop is already serving the link and no further command is sent, so
    // the banner can come only from the loop noticing the new faults.
    sim.setLinkFaults(restart);
    EXPECT_EQ(next(), "LV RESET\r\rELM327 v1.5\r\r");
}
