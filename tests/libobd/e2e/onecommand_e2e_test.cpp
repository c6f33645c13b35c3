// The adapter link keeps one command in flight: the answer to a command is
// the message that ends with the adapter's next prompt. Over an adapter
// model (adaptermodel.h) that answers late, twice, not at all, with another
// PID's answer or "NO DATA" late, that stops a command when a character
// comes in (a real ELM327) or queues it (some emulators and Wi-Fi bridges),
// whose link holds the end of an answer back (Nagle) or that freezes, every
// read through the library's facade shows its own request's answer or
// fails, within its time-out; after the fault the link is back in step. A
// freeze frame whose answer comes late is read, or its read fails: it is
// never taken for a frame the car does not hold. Virtual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adaptermodel.h"
#include "engine.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/link/elmscantool.h"
#include "obd/link/elmtransport.h"
#include "obd/link/idevice.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "obd/services/itroublecodeservice.h"
#include "scenario.h"
#include "virtualclock.h"

using namespace obd;

// A namespace of its own: the suite's files are compiled together in batches.
namespace onecommand {

using elmtest::AdapterModel;
using Fault = AdapterModel::Fault;

namespace {

// A live read's time-out and the worker's pauses around it; a freeze frame
// read's limit on a frozen adapter (its request's time-out and the status
// request's).
constexpr uint32_t READ_TIMEOUT_MS = 1500;
constexpr uint32_t PACING_MS = 30;
constexpr uint32_t READ_LIMIT_MS = READ_TIMEOUT_MS + 2 * PACING_MS;
// A read whose answer is proven at once: the proof has a time of its own.
constexpr uint32_t PROVEN_READ_LIMIT_MS = READ_LIMIT_MS + ElmTransport::PROOF_WAIT_MS;
constexpr uint32_t FRAME_LIMIT_MS = 1500 + 2500 + 3 * PACING_MS;

constexpr uint8_t RPM = ParameterIdentifier::PID_ENGINE_RPM;
constexpr uint8_t SPEED = ParameterIdentifier::PID_VEHICLE_SPEED;

struct Read {
    bool ok = false;
    int shows = -1; // the count the value shown carries
    int own = -1;   // the count of the read's own request (-1: it never ran)
    // The counts of all its own requests that were answered: a read whose
    // request went again (asked again, or after STOPPED) wrote it more than
    // once, and any of their answers is its own.
    std::vector<int> owns;
    uint32_t startMs = 0;
    uint32_t waitedMs = 0;

    bool right() const { return ok && std::find(owns.begin(), owns.end(), shows) != owns.end(); }
};

// The petrol CAN car behind the library's facade, over the adapter model.
class ModelCar {
public:
    explicit ModelCar(AdapterModel::Kind kind = AdapterModel::Kind::Queueing)
        : m_engine(elmsim::Scenario::load("petrol_can"))
    {
        m_facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        m_connection = ConnectionServiceBuilder::create(m_facade);
        m_sensors = SensorServiceBuilder::create(m_facade, m_connection);
        m_codes = TroubleCodeServiceBuilder::create(m_facade, m_connection);
        adapter = std::make_shared<AdapterModel>(m_engine, m_time.clock(), kind);
    }
    ~ModelCar() { close(); }

    // With `restore`, the adapter's defaults are restored and it is reset
    // first, as the program does over TCP and Bluetooth.
    bool connect(bool restore = false)
    {
        return m_facade->connectionManager()->openConnection(adapter, DLP_AUTOMATIC, restore);
    }
    void close() { m_facade->connectionManager()->closeConnection(); }

    // One read of the engine speed or the vehicle speed.
    Read read(uint8_t pid)
    {
        Read read;
        const std::size_t before = adapter->commands().size();
        read.startMs = now();
        const auto values = m_sensors->fetchValues(static_cast<ParameterIdentifier::Id>(pid));
        read.waitedMs = now() - read.startMs;
        read.ok = values.size() == 1 && values[0]->value && !values[0]->value->value.empty();
        if (read.ok)
            read.shows = AdapterModel::countOf(pid, std::stod(values[0]->value->value));
        const std::string command = pid == RPM ? "010C" : "010D";
        const auto commands = adapter->commands();
        for (std::size_t n = commands.size(); n > before; --n) {
            if (commands[n - 1] != command)
                continue;
            const int count = adapter->countOfCommand(n - 1);
            if (read.own < 0)
                read.own = count;
            if (count >= 0)
                read.owns.push_back(count);
        }
        return read;
    }

    // Freeze frame 0's code: "P0300" when read, "" when the car holds none
    // (by the read), "failed" when the read failed.
    std::string frameCode(uint32_t* waitedMs = nullptr)
    {
        const uint32_t start = now();
        bool ok = false;
        const auto code = m_codes->fetchFreezeFrameTroubleCode(0, &ok);
        if (waitedMs)
            *waitedMs = now() - start;
        if (!ok)
            return "failed";
        return code ? code->code : "";
    }

    uint32_t now() { return m_time.clock().tickMs(); }
    float batteryVoltage() { return m_facade->connectionManager()->proxy()->batteryVoltage(); }
    // Whether the library still counts the adapter as connected.
    bool deviceEnabled()
    {
        const auto device = m_facade->connectionManager()->device();
        return device && device->isEnabled();
    }
    // The sync commands written since the n-th command.
    int syncCommandsSince(std::size_t n)
    {
        const auto commands = adapter->commands();
        return static_cast<int>(
            std::count(commands.begin() + static_cast<std::ptrdiff_t>(n), commands.end(), std::string("ATI")));
    }

    std::shared_ptr<AdapterModel> adapter;

private:
    obd::test::LogCapture m_log;
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::shared_ptr<IObdTorvane> m_facade;
    std::shared_ptr<IConnectionService> m_connection;
    std::shared_ptr<ISensorService> m_sensors;
    std::shared_ptr<ITroubleCodeService> m_codes;
};

// How the reads after a fault went.
struct PollRun {
    int wrong = 0;       // reads that showed another request's answer
    int tooLong = 0;     // reads that took longer than their time-out
    int failedAfter = 0; // failed reads that began once the fault was over
    int read = 0;        // reads that showed their own answer
    std::vector<std::string> notes;
};

// Reads one PID over and over (or the engine speed and the vehicle speed in
// turn) for `forMs` of virtual time, then ten more.
PollRun Poll(ModelCar& car, bool inTurn, uint32_t forMs, uint32_t faultOverAtMs)
{
    PollRun run;
    const uint32_t start = car.now();
    int n = 0;
    int after = 0;
    while (car.now() - start < forMs || after < 10) {
        const uint8_t pid = inTurn && n % 2 == 1 ? SPEED : RPM;
        const Read read = car.read(pid);
        ++n;
        if (car.now() - start >= forMs)
            ++after;
        if (read.waitedMs > PROVEN_READ_LIMIT_MS) {
            ++run.tooLong;
            run.notes.push_back("read " + std::to_string(n) + " took " + std::to_string(read.waitedMs) + " ms");
        }
        if (read.ok && !read.right()) {
            ++run.wrong;
            run.notes.push_back("read " + std::to_string(n) + " showed " + std::to_string(read.shows) +
                                ", its own request " + std::to_string(read.own));
        }
        if (read.right())
            ++run.read;
        if (!read.ok && read.startMs >= faultOverAtMs)
            ++run.failedAfter;
    }
    return run;
}

std::string Describe(const PollRun& run)
{
    std::string text;
    for (const std::string& note : run.notes)
        text += note + "\n";
    return text;
}

struct FaultRow {
    std::string name;
    // Sets the fault up on the connected car; returns when (after now) it is over.
    std::function<uint32_t(ModelCar&)> start;
    bool everyRead = false; // polled one PID only (the fault strikes whatever is asked)
};

std::vector<FaultRow> DelayRows()
{
    std::vector<FaultRow> rows;
    for (uint32_t ms : {200u, 1700u, 2000u, 2800u, 3500u, 6000u, 9000u}) {
        const std::string late = std::to_string(ms) + " ms";
        rows.push_back({"one answer held by the link " + late, [ms](ModelCar& car) {
                            car.adapter->fault({"010C", Fault::LinkDelay, ms});
                            return ms;
                        }});
        rows.push_back({"the adapter slow over one command " + late, [ms](ModelCar& car) {
                            car.adapter->fault({"010C", Fault::Slow, ms});
                            return ms;
                        }});
    }
    for (uint32_t ms : {1700u, 2000u}) {
        rows.push_back({"every answer " + std::to_string(ms) + " ms late for 6 s", [ms](ModelCar& car) {
                            car.adapter->slowLink(ms, car.now() + 6000);
                            return 6000 + ms;
                        }});
    }
    for (uint32_t ms : {4500u, 9000u}) {
        rows.push_back({"Nagle, one answer " + std::to_string(ms) + " ms late", [ms](ModelCar& car) {
                            car.adapter->nagle(200);
                            car.adapter->fault({"010C", Fault::LinkDelay, ms});
                            return ms + 200;
                        }});
    }
    rows.push_back({"one answer lost", [](ModelCar& car) {
                        car.adapter->fault({"010C", Fault::Lose});
                        return 0u;
                    }});
    rows.push_back({"two answers lost", [](ModelCar& car) {
                        car.adapter->fault({"010C", Fault::Lose, 0, 2});
                        return 0u;
                    }});
    for (const char* word : {"NO DATA", "?", "STOPPED"}) {
        rows.push_back({std::string("\"") + word + "\" 1.7 s late", [word](ModelCar& car) {
                            car.adapter->fault({"010C", Fault::Answer, 0, 1, word});
                            car.adapter->fault({"010C", Fault::LinkDelay, 1700});
                            return 1700u;
                        }});
    }
    // An ECU that answers in order, but with another PID's answer.
    rows.push_back({"another PID's answer in order", [](ModelCar& car) {
                        car.adapter->fault({"010C", Fault::Answer, 0, 1, "7E8 03 41 0D 37"});
                        return 0u;
                    }});
    return rows;
}

} // namespace

// Every read shows its own request's answer or fails within its time-out,
// whatever comes late or not at all; once the fault is over at most two
// reads fail, and the reads go on right. One PID polled, or two in turn;
// an adapter that queues commands, and a real ELM327 that stops one.
TEST(OneCommandInFlight, EveryReadShowsItsOwnRequestsAnswerOrFails)
{
    for (const FaultRow& row : DelayRows()) {
        for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
            for (bool inTurn : {false, true}) {
                SCOPED_TRACE(row.name + (kind == AdapterModel::Kind::Elm327 ? ", ELM327" : ", queueing") +
                             (inTurn ? ", PIDs in turn" : ", one PID"));
                ModelCar car(kind);
                ASSERT_TRUE(car.connect());
                ASSERT_TRUE(car.read(RPM).ok);
                const uint32_t over = car.now() + row.start(car) + READ_LIMIT_MS;
                const PollRun run = Poll(car, inTurn, 12000, over);
                EXPECT_EQ(run.wrong, 0) << Describe(run);
                EXPECT_EQ(run.tooLong, 0) << Describe(run);
                EXPECT_LE(run.failedAfter, 2) << Describe(run);
                EXPECT_GT(run.read, 10);
            }
        }
    }
}

// An answer sent twice (by the adapter or the link, the copy 40 to 500 ms
// later): nothing in an ELM327 answer tells the copy from the next
// request's answer, so the next read may show it; no read after it does.
TEST(OneCommandInFlight, AnAnswerSentTwiceReachesAtMostTheNextRead)
{
    for (uint32_t copyAfterMs : {40u, 100u, 500u}) {
        for (bool inTurn : {false, true}) {
            SCOPED_TRACE(std::to_string(copyAfterMs) + " ms" + (inTurn ? ", PIDs in turn" : ", one PID"));
            ModelCar car;
            car.adapter->answerMs = 60;
            ASSERT_TRUE(car.connect());
            ASSERT_TRUE(car.read(RPM).ok);
            car.adapter->fault({"010C", Fault::Twice, copyAfterMs});
            const Read first = car.read(RPM);
            EXPECT_TRUE(first.ok && first.shows == first.own);
            PollRun run = Poll(car, inTurn, 8000, car.now());
            EXPECT_LE(run.wrong, 1) << Describe(run);
            EXPECT_EQ(run.tooLong, 0) << Describe(run);
            EXPECT_LE(run.failedAfter, 2) << Describe(run);
            // The copy can only have reached the read right after.
            for (const std::string& note : run.notes)
                EXPECT_EQ(note.rfind("read 1 showed", 0), 0u) << note;
        }
    }
}

// A stored freeze frame whose answer comes late (once, every time, or
// every answer on the link) is read, or its read fails; it is never taken
// for a frame the car does not hold. A frozen adapter fails the read within
// the frame's and the status request's time-outs.
TEST(OneCommandInFlight, ALateFrameAnswerIsAFrameOrAFailureNeverNoFrame)
{
    struct Row {
        std::string name;
        std::function<void(ModelCar&)> start;
    };
    std::vector<Row> rows;
    for (uint32_t ms : {1700u, 2800u, 3500u}) {
        const std::string late = std::to_string(ms) + " ms";
        rows.push_back({"one frame answer " + late, [ms](ModelCar& car) {
                            car.adapter->fault({"020200", Fault::LinkDelay, ms});
                        }});
        rows.push_back({"every frame answer " + late, [ms](ModelCar& car) {
                            car.adapter->fault({"020200", Fault::LinkDelay, ms, -1});
                        }});
        rows.push_back({"the adapter slow over every frame " + late, [ms](ModelCar& car) {
                            car.adapter->fault({"020200", Fault::Slow, ms, -1});
                        }});
    }
    for (uint32_t ms : {1700u, 2000u})
        rows.push_back({"every answer on the link " + std::to_string(ms) + " ms late",
                        [ms](ModelCar& car) { car.adapter->slowLink(ms, car.now() + 60000); }});
    for (const Row& row : rows) {
        for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
            SCOPED_TRACE(row.name + (kind == AdapterModel::Kind::Elm327 ? ", ELM327" : ", queueing"));
            ModelCar car(kind);
            ASSERT_TRUE(car.connect());
            row.start(car);
            for (int n = 0; n < 3; ++n) {
                uint32_t waited = 0;
                const std::string code = car.frameCode(&waited);
                EXPECT_TRUE(code == "P0300" || code == "failed") << n << ": " << code;
                // Once the status answered, the frame is asked once more
                // within what is left of the frame's and the status's
                // time-outs.
                EXPECT_LE(waited, FRAME_LIMIT_MS) << n;
            }
            car.adapter->clearFaults();
            car.adapter->slowLink(0, 0);
            car.read(RPM);
            EXPECT_EQ(car.frameCode(), "P0300");
        }
    }

    ModelCar car;
    ASSERT_TRUE(car.connect());
    car.adapter->freeze(true);
    uint32_t waited = 0;
    EXPECT_EQ(car.frameCode(&waited), "failed");
    // The proof that the status request's drain writes has its own wait.
    EXPECT_LE(waited, FRAME_LIMIT_MS + ElmTransport::PROOF_WAIT_MS);
    const Read live = car.read(RPM);
    EXPECT_FALSE(live.ok);
    EXPECT_LE(live.waitedMs, READ_LIMIT_MS);
    const uint32_t closing = car.now();
    car.close();
    EXPECT_LE(car.now() - closing, ElmTransport::LATE_ANSWER_GRACE_MS + 100);
}

// An in-order answer that does not conform (a supported-MIDs answer without
// its MID byte, as an ELM327 emulator gives it) or answers another PID ends
// with the adapter's prompt: the adapter is done with the request, and a
// proof settles at once that it was the request's own answer. The
// connection is made about as fast as with a car that conforms (one ECU or
// two answering so), a live read answered so fails within its answer's time
// and the proof's, and the next read shows its own answer.
TEST(OneCommandInFlight, AnInOrderAnswerThatDoesNotConformCostsItsRequestOnly)
{
    uint32_t cleanMs = 0;
    {
        ModelCar car;
        const uint32_t start = car.now();
        ASSERT_TRUE(car.connect());
        cleanMs = car.now() - start;
    }
    for (const char* ecus : {"7E8", ""}) {
        SCOPED_TRACE(*ecus ? "one ECU answers so" : "every ECU answers so");
        ModelCar car;
        car.adapter->fault({"0600", Fault::Answer, 0, -1,
                            *ecus ? "7E8 05 46 C0 00 00 01\r7E9 06 46 00 C0 00 00 01"
                                  : "7E8 05 46 C0 00 00 01\r7E9 05 46 C0 00 00 01"});
        const uint32_t start = car.now();
        ASSERT_TRUE(car.connect());
        // Measured: the same as the clean connection and a proof of 1 ms.
        EXPECT_LE(car.now() - start, cleanMs + 200);

        car.adapter->fault({"010C", Fault::Answer, 0, 1, "7E8 03 41 0D 37"});
        const Read wrong = car.read(RPM);
        EXPECT_FALSE(wrong.ok);
        EXPECT_LE(wrong.waitedMs, 2 * PACING_MS + 2 * car.adapter->answerMs + 10);
        const Read next = car.read(RPM);
        EXPECT_TRUE(next.right());
        EXPECT_LE(next.waitedMs, 2 * PACING_MS + car.adapter->answerMs);
    }
}

// Frames the car sends unasked, as messages of their own, 20 ms into every
// read of 40 ms: of another PID (an unasked frame closes no request once
// such frames were seen to come while a request ran), or of the very PID
// being read. Nothing but its time tells the second from the read's answer;
// the time judge, taught by proven answers only, doubts it, a proof shows
// two answers, and the read is asked again or fails: a frame is shown as a
// reading once at most. Over an adapter that queues commands and an ELM327
// that stops one at a character.
TEST(OneCommandInFlight, UnaskedFramesAsMessagesOfTheirOwnAreShownOnceAtMost)
{
    for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
        for (bool samePid : {false, true}) {
            SCOPED_TRACE(std::string(kind == AdapterModel::Kind::Elm327 ? "ELM327" : "queueing") +
                         (samePid ? ", frames of the PID read" : ", frames of another PID"));
            ModelCar car(kind);
            car.adapter->answerMs = 40;
            car.adapter->atMs = 1;
            ASSERT_TRUE(car.connect());
            for (int n = 0; n < 20; ++n)
                ASSERT_TRUE(car.read(RPM).right());
            // The frame's engine speed stands for the count 127.
            car.adapter->fault(
                {"010C", Fault::Stray, 20, -1, samePid ? "7E8 04 41 0C 7F 00\r\r>" : "7E8 03 41 05 7B\r\r>"});
            int shown = 0;
            int read = 0;
            const uint32_t start = car.now();
            while (car.now() - start < 10000) {
                const Read one = car.read(RPM);
                shown += one.ok && one.shows == 127 && !one.right() ? 1 : 0;
                read += one.right() ? 1 : 0;
            }
            EXPECT_LE(shown, 1);
            if (!samePid) {
                EXPECT_GT(read, 10000 / (40 + 2 * PACING_MS + 10) * 9 / 10);
            }
        }
    }
}

// An ELM327 that stops a command at the first character that comes in, PIDs
// in turn, and one answer slower than its request's time-out: the next
// request stops it, the chip answers the rest of that request's line "?",
// and the request goes again. The "?" is no answer of it and no proof goes
// out over it: the slow answer's read fails, and no other.
TEST(OneCommandInFlight, AStoppedCommandCostsItsOwnReadOnly)
{
    ModelCar car(AdapterModel::Kind::Elm327);
    car.adapter->answerMs = 40;
    car.adapter->atMs = 1;
    ASSERT_TRUE(car.connect());
    for (int n = 0; n < 20; ++n)
        ASSERT_TRUE(car.read(n % 2 == 0 ? RPM : SPEED).right());
    for (int event = 0; event < 3; ++event) {
        SCOPED_TRACE(event);
        car.adapter->fault({"010C", Fault::Slow, READ_TIMEOUT_MS + 500});
        int failed = 0;
        for (int n = 0; n < 20; ++n) {
            const Read read = car.read(n % 2 == 0 ? RPM : SPEED);
            failed += read.ok ? 0 : 1;
            EXPECT_TRUE(!read.ok || read.right()) << n;
        }
        EXPECT_LE(failed, 1);
    }
}

// A flood of unasked messages while nothing is asked: the link keeps a
// bounded number of them, and the next request gets its own answer.
TEST(OneCommandInFlight, AFloodOfUnaskedMessagesLeavesTheNextRequestItsAnswer)
{
    ModelCar car;
    ASSERT_TRUE(car.connect());
    car.adapter->flood("STOPPED\r\r>", 20000);
    const Read read = car.read(RPM);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.shows, read.own);
    EXPECT_TRUE(car.read(SPEED).ok);
}

// One PID polled back to back, and one extra message on the way: an answer
// sent again 20 to 500 ms later, a bare prompt or an unasked line of the
// same PID 30 ms into a request. Nothing in the answers tells the extra one
// from the request's own, so reads may show another request's answer, but
// only for a second after the fault: the link proves itself in step then.
// Once the extra message is seen the answers are proven for a while; after
// that the proof is back to one a second. Over a queueing adapter answering
// in 1 (its prompt held by Nagle), 40, 60 and 100 ms.
TEST(OneCommandInFlight, AnExtraMessageLeavesOnePidBehindForAtMostASecond)
{
    struct Extra {
        std::string name;
        Fault fault;
    };
    std::vector<Extra> extras;
    for (uint32_t ms : {20u, 100u, 250u, 500u})
        extras.push_back({"a copy " + std::to_string(ms) + " ms later", Fault("010C", Fault::Twice, ms)});
    extras.push_back({"a bare prompt", Fault("010C", Fault::Stray, 30, 1, "\r\r>")});
    extras.push_back({"an unasked line", Fault("010C", Fault::Stray, 30, 1, "7E8 04 41 0C 7F 00\r\r>")});
    for (uint32_t answerMs : {1u, 40u, 60u, 100u}) {
        for (const Extra& extra : extras) {
            SCOPED_TRACE(std::to_string(answerMs) + " ms, " + extra.name);
            ModelCar car;
            car.adapter->answerMs = answerMs;
            car.adapter->atMs = 1;
            if (answerMs == 1)
                car.adapter->nagle(40);
            ASSERT_TRUE(car.connect());
            ASSERT_TRUE(car.read(RPM).ok);
            const std::size_t mark = car.adapter->commands().size();
            const uint32_t faultAt = car.now();
            car.adapter->fault(extra.fault);
            const uint32_t start = car.now();
            int wrongLater = 0;
            int failed = 0;
            int reads = 0;
            std::string notes;
            std::size_t markLater = 0;
            while (car.now() - start < 6000) {
                if (markLater == 0 && car.now() - faultAt >= 2000)
                    markLater = car.adapter->commands().size();
                const Read read = car.read(RPM);
                ++reads;
                failed += read.ok ? 0 : 1;
                if (read.ok && !read.right() && read.startMs > faultAt + 1000 + 2 * answerMs) {
                    ++wrongLater;
                    notes += "at " + std::to_string(read.startMs - faultAt) + " ms showed " +
                             std::to_string(read.shows) + ", its own " + std::to_string(read.own) + "\n";
                }
            }
            EXPECT_EQ(wrongLater, 0) << notes;
            EXPECT_LE(failed, 2);
            // The proofs cost under 5 % of the rate (an AT command answered in
            // 1 ms against reads of 40 to 100 ms); two seconds after the fault
            // they are back to one a second.
            EXPECT_GT(reads, 6000 / static_cast<int>(answerMs + 2 * PACING_MS) * 95 / 100);
            ASSERT_GT(markLater, mark);
            EXPECT_LE(car.syncCommandsSince(markLater), 5);
        }
    }
}

// A frame of another PID that comes while a request waits for its own
// answer (a car that sends it unasked) does not fail the request: its own
// answer is waited for and read, and no proof is written while the request
// may still be running, however long it takes: a real ELM327 would stop it
// (answers of 40 ms, or of 20 to 200 ms).
TEST(OneCommandInFlight, AnUnaskedFrameOfAnotherPidLeavesTheReadItsAnswer)
{
    for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
        for (uint32_t maxMs : {0u, 200u}) {
            for (bool inTurn : {false, true}) {
                SCOPED_TRACE(std::string(kind == AdapterModel::Kind::Elm327 ? "ELM327" : "queueing") +
                             (maxMs > 0 ? ", 20-200 ms" : ", 40 ms") + (inTurn ? ", PIDs in turn" : ", one PID"));
                ModelCar car(kind);
                car.adapter->answerMs = maxMs > 0 ? 20 : 40;
                car.adapter->answerMaxMs = maxMs;
                car.adapter->atMs = 1;
                ASSERT_TRUE(car.connect());
                ASSERT_TRUE(car.read(RPM).ok);
                car.adapter->fault({"010C", Fault::Stray, 10, -1, "7E8 03 41 05 55\r\r>"});
                const PollRun run = Poll(car, inTurn, 5000, car.now());
                EXPECT_EQ(run.wrong, 0) << Describe(run);
                EXPECT_EQ(run.failedAfter, 0) << Describe(run);
            }
        }
    }
}

// AT commands and OBD requests on one link, on an adapter whose requests
// take 20 to 200 ms and whose AT commands take 1 ms: over a minute of reads,
// with the battery voltage read every three seconds, no sync command goes
// out with PIDs in turn but a doubt or two of the time judge while it
// learns, and no more than the proof's one a second with one PID; no read
// fails.
TEST(OneCommandInFlight, AJitteryAdapterAndAtCommandsCostNoNeedlessSync)
{
    for (bool inTurn : {true, false}) {
        SCOPED_TRACE(inTurn ? "PIDs in turn" : "one PID");
        ModelCar car;
        car.adapter->answerMs = 20;
        car.adapter->answerMaxMs = 200;
        car.adapter->atMs = 1;
        ASSERT_TRUE(car.connect());
        const std::size_t mark = car.adapter->commands().size();
        const uint32_t start = car.now();
        uint32_t lastVoltage = start;
        int failed = 0;
        int wrong = 0;
        for (int n = 0; car.now() - start < 60000; ++n) {
            if (car.now() - lastVoltage >= 3000) {
                EXPECT_GT(car.batteryVoltage(), 0.0f);
                lastVoltage = car.now();
            }
            const Read read = car.read(inTurn && n % 2 == 1 ? SPEED : RPM);
            failed += read.ok ? 0 : 1;
            wrong += read.ok && !read.right() ? 1 : 0;
        }
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(wrong, 0);
        // Only proven answers teach the time judge: until it has seen the
        // adapter's fastest answers, one of them may raise a doubt (measured:
        // one in the minute).
        if (inTurn)
            EXPECT_LE(car.syncCommandsSince(mark), 2);
        else
            EXPECT_LE(car.syncCommandsSince(mark), 61);
    }
}

// The sync answer is the adapter's identity wherever it stands in the
// message, whatever its line breaks: an identity of two lines, or one that
// reads otherwise at a resync but still names the chip, gets the link back
// in step. An adapter whose answer is never recognised is given up after a
// few attempts: the library no longer counts it as connected, and reads
// fail at once instead of each waiting its time-out.
TEST(OneCommandInFlight, TheSyncAnswerIsRecognisedOrTheAdapterIsGivenUp)
{
    struct Row {
        std::string name;
        std::string atSetUp; // the identity at set-up ("": the simulator's)
        std::string atSync;  // the identity at a resync ("": the same)
        bool inStep;
    };
    const Row rows[] = {
        {"two lines", "ELM327 v1.5\rOBDII to RS232 Interpreter", "", true},
        {"another version at the resync", "", "ELM327 v2.3", true},
        {"another adapter at the resync", "OBDLink MX v5.1", "STN2255 v5.6", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModelCar car;
        if (!row.atSetUp.empty())
            car.adapter->fault({"ATI", Fault::Answer, 0, -1, row.atSetUp});
        ASSERT_TRUE(car.connect());
        ASSERT_TRUE(car.read(RPM).ok);
        if (!row.atSync.empty()) {
            car.adapter->clearFaults();
            car.adapter->fault({"ATI", Fault::Answer, 0, -1, row.atSync});
        }
        car.adapter->fault({"010C", Fault::Lose});
        const PollRun run = Poll(car, true, 15000, car.now() + 2 * READ_LIMIT_MS);
        EXPECT_EQ(run.wrong, 0) << Describe(run);
        if (row.inStep) {
            EXPECT_LE(run.failedAfter, 1) << Describe(run);
            EXPECT_TRUE(car.deviceEnabled());
        } else {
            EXPECT_FALSE(car.deviceEnabled());
            const Read read = car.read(RPM);
            EXPECT_FALSE(read.ok);
            EXPECT_LE(read.waitedMs, 2 * PACING_MS);
        }
    }
}

// The adapter restarts in the middle of polling (its banner comes in place
// of an answer): the read it struck fails, the adapter is set up again
// before the next request, in time of its own, and every read after it
// shows its own answer within its time-out.
TEST(OneCommandInFlight, ARestartInTheMiddleOfPollingCostsOneRead)
{
    for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
        SCOPED_TRACE(kind == AdapterModel::Kind::Elm327 ? "ELM327" : "queueing");
        ModelCar car(kind);
        car.adapter->answerMs = 60;
        car.adapter->atMs = 1;
        ASSERT_TRUE(car.connect());
        ASSERT_TRUE(car.read(RPM).ok);
        car.adapter->fault({"010C", Fault::Restart});
        const Read struck = car.read(RPM);
        EXPECT_FALSE(struck.ok);
        int failed = 0;
        uint32_t longest = 0;
        for (int n = 0; n < 10; ++n) {
            const Read read = car.read(RPM);
            failed += read.ok ? 0 : 1;
            EXPECT_TRUE(!read.ok || read.right()) << n;
            longest = std::max(longest, read.waitedMs);
        }
        EXPECT_EQ(failed, 0);
        // The restore: eight AT commands of 1 ms, besides the read's own.
        EXPECT_LE(longest, 2 * PACING_MS + car.adapter->answerMs + 8 * 10);
    }
}

// PIDs in turn, and one request whose answer is lost, or a real ELM327 busy
// over one request for 4.5 s ("SEARCHING..."): the next request, for
// another PID, is told apart from the lost or late answer by content and
// need not wait for it (the ELM327 stops the busy request when it comes in,
// and it is written again), so the fault costs one failed read. (An adapter
// that queues the next request behind one busy for seconds answers it that
// late: it fails as well.)
TEST(OneCommandInFlight, PidsInTurnLoseOneReadToALostAnswerOrABusyAdapter)
{
    struct Row {
        std::string name;
        Fault fault;
        AdapterModel::Kind kind;
    };
    const Row rows[] = {
        {"one answer lost", Fault("010C", Fault::Lose), AdapterModel::Kind::Queueing},
        {"one answer lost", Fault("010C", Fault::Lose), AdapterModel::Kind::Elm327},
        {"busy 4.5 s", Fault("010C", Fault::Slow, 4500), AdapterModel::Kind::Elm327},
    };
    for (const Row& row : rows) {
        {
            const AdapterModel::Kind kind = row.kind;
            SCOPED_TRACE(row.name + (kind == AdapterModel::Kind::Elm327 ? ", ELM327" : ", queueing"));
            ModelCar car(kind);
            ASSERT_TRUE(car.connect());
            ASSERT_TRUE(car.read(SPEED).ok);
            car.adapter->fault(row.fault);
            const PollRun run = Poll(car, true, 8000, 0);
            EXPECT_EQ(run.wrong, 0) << Describe(run);
            EXPECT_LE(run.failedAfter, 1) << Describe(run);
        }
    }
}

// The set-up over a slow or chatty adapter: set-up answers of 500 ms and
// more (a slow Bluetooth or Wi-Fi bridge), a first 0100 that searches for
// 1.5 s, a banner that the adapter prints just before or just as the first
// command comes (a USB adapter that restarts as its port opens): the
// adapter connects (within five seconds when only the protocol's answers
// are slow), and the reads after it are right.
TEST(OneCommandInFlight, ASlowOrChattyAdapterStillConnects)
{
    const std::string banner = "\r\rELM327 v1.5\r\r>";
    struct Row {
        std::string name;
        std::function<void(ModelCar&)> setUp;
        uint32_t connectLimitMs;
    };
    const Row rows[] = {
        {"ATDPN and ATDP in 650 ms, the first 0100 searching for 1.5 s",
         [](ModelCar& car) {
             car.adapter->fault({"ATDP", Fault::Time, 650, -1});
             car.adapter->fault({"0100", Fault::Time, 1500, 1});
         },
         5000},
        {"every AT answer in 650 ms", [](ModelCar& car) { car.adapter->atMs = 650; }, 60000},
        {"the banner as the first command comes",
         [banner](ModelCar& car) {
             car.adapter->fault({"ATI", Fault::Stray, 0, 1, banner});
         },
         5000},
        {"the banner before the first command", [banner](ModelCar& car) { car.adapter->flood(banner, 1); }, 5000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModelCar car;
        car.adapter->answerMs = 40;
        row.setUp(car);
        const uint32_t start = car.now();
        const bool connected = car.connect();
        EXPECT_TRUE(connected);
        if (!connected)
            continue;
        EXPECT_LE(car.now() - start, row.connectLimitMs);
        for (uint8_t pid : {RPM, SPEED, RPM}) {
            const Read read = car.read(pid);
            EXPECT_TRUE(read.right()) << static_cast<int>(pid);
        }
    }
}

// A read is never failed for its answer's time alone: the first answer of
// a supported PID after a run of slow "NO DATA" answers (a sensor that the
// car does not have, graphed for a while), a request whose answers come
// four times sooner than the others' and that is asked rarely, a freeze
// frame asked again and answered six times sooner than the first time:
// each is read, proven in step at once when its time raises a doubt.
TEST(OneCommandInFlight, NoReadFailsForItsAnswerTimeAlone)
{
    {
        SCOPED_TRACE("a supported PID in 60 ms after 140 NO DATA answers of 300 ms");
        ModelCar car;
        car.adapter->answerMs = 60;
        car.adapter->atMs = 1;
        ASSERT_TRUE(car.connect());
        car.adapter->fault({"010D", Fault::Answer, 0, 140, "NO DATA"});
        car.adapter->fault({"010D", Fault::Time, 300, 140});
        for (int n = 0; n < 140; ++n)
            EXPECT_FALSE(car.read(SPEED).ok);
        const Read read = car.read(RPM);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.shows, read.own);
    }
    {
        SCOPED_TRACE("a request answered four times sooner, asked once in 150");
        ModelCar car;
        car.adapter->answerMs = 40;
        car.adapter->atMs = 1;
        car.adapter->fault({"010C", Fault::Time, 160, -1});
        ASSERT_TRUE(car.connect());
        int rare = 0;
        for (int n = 1; n <= 450; ++n) {
            const Read read = car.read(n % 150 == 0 ? SPEED : RPM);
            EXPECT_TRUE(read.right()) << n;
            rare += n % 150 == 0 && read.ok ? 1 : 0;
        }
        EXPECT_EQ(rare, 3);
    }
    for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
        SCOPED_TRACE(std::string("a frame asked again, answered six times sooner, ") +
                     (kind == AdapterModel::Kind::Elm327 ? "ELM327" : "queueing"));
        ModelCar car(kind);
        car.adapter->answerMs = 600;
        car.adapter->atMs = 1;
        ASSERT_TRUE(car.connect());
        car.adapter->fault({"020200", Fault::Answer, 0, 1, "NO DATA"});
        car.adapter->fault({"020200", Fault::Time, 100, 2});
        EXPECT_EQ(car.frameCode(), "P0300");
    }
}

// The proof costs at most a few percent of the reads of one PID polled back
// to back, against PIDs in turn on the same link (which need no proof), and
// a slow proof fails no read: AT and OBD answers of 100 ms, the sync command
// answered in 100 ms, 250 ms or 1.6 s.
TEST(OneCommandInFlight, TheProofCostsAFewPercentAndFailsNoRead)
{
    for (uint32_t syncMs : {100u, 250u, 1600u}) {
        SCOPED_TRACE("sync command answered in " + std::to_string(syncMs) + " ms");
        int reads[2] = {0, 0};
        for (bool inTurn : {false, true}) {
            ModelCar car;
            car.adapter->answerMs = 100;
            car.adapter->atMs = 100;
            car.adapter->fault({"ATI", Fault::Time, syncMs, -1});
            ASSERT_TRUE(car.connect());
            const PollRun run = Poll(car, inTurn, 30000, 0);
            EXPECT_EQ(run.wrong, 0) << Describe(run);
            EXPECT_EQ(run.failedAfter, 0) << Describe(run);
            reads[inTurn ? 1 : 0] = run.read;
        }
        // Measured at 97.5 % and more.
        EXPECT_GE(reads[0] * 100, reads[1] * 95) << reads[0] << " against " << reads[1];
    }
}

// Evidence, and what the link does with it, one PID polled back to back:
// every answer (proofs' included) sent twice 100 ms later for ten seconds;
// a restart, whose banner comes in place of a proof's answer; the sync
// command left unanswered from some point on. No read shows another
// request's answer but at the onset of the copies (one read at most); a
// restart costs its own read at most; an adapter that
// no longer gives the sync answer is given up (the library no longer counts
// it as connected) within 15 s, never every read failing for the rest of
// the session.
TEST(OneCommandInFlight, EvidenceIsSettledAndNeverShowsAnotherRequestsAnswer)
{
    struct Row {
        std::string name;
        std::function<void(ModelCar&)> run;
    };
    const Row rows[] = {
        {"every answer sent twice 100 ms later",
         [](ModelCar& car) {
             car.adapter->fault({"", Fault::Twice, 100, -1});
             const PollRun onset = Poll(car, false, 1000, UINT32_MAX);
             const PollRun during = Poll(car, false, 9000, UINT32_MAX);
             car.adapter->clearFaults();
             const PollRun after = Poll(car, false, 3000, car.now() + 1000);
             // The link delays the first answer behind the first copy: at the
             // time an answer comes, and in its place, nothing tells it from
             // the read's own. The answer that follows it shows the copies.
             EXPECT_LE(onset.wrong, 1) << Describe(onset);
             EXPECT_EQ(during.wrong + after.wrong, 0) << Describe(during) << Describe(after);
             EXPECT_GT(during.read, 10);
             EXPECT_EQ(after.failedAfter, 0) << Describe(after);
         }},
        {"a restart in place of a proof's answer",
         [](ModelCar& car) {
             car.adapter->fault({"ATI", Fault::Restart});
             const std::size_t mark = car.adapter->commands().size();
             const PollRun run = Poll(car, false, 5000, 0);
             EXPECT_EQ(run.wrong, 0) << Describe(run);
             // The answer before the restart was the read's own: the
             // restart, between two reads, costs none.
             EXPECT_EQ(run.failedAfter, 0) << Describe(run);
             const auto commands = car.adapter->commands();
             EXPECT_NE(std::find(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), "ATE0"),
                       commands.end());
             EXPECT_TRUE(car.deviceEnabled());
         }},
        {"the sync command left unanswered",
         [](ModelCar& car) {
             car.adapter->fault({"ATI", Fault::Lose, 0, -1});
             const uint32_t silentFrom = car.now();
             int wrong = 0;
             while (car.deviceEnabled() && car.now() - silentFrom < 20000) {
                 const Read read = car.read(RPM);
                 wrong += read.ok && !read.right() ? 1 : 0;
             }
             EXPECT_EQ(wrong, 0);
             EXPECT_FALSE(car.deviceEnabled());
             // Measured at about 8 s.
             EXPECT_LE(car.now() - silentFrom, 15000u);
         }},
    };
    for (AdapterModel::Kind kind : {AdapterModel::Kind::Queueing, AdapterModel::Kind::Elm327}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name + (kind == AdapterModel::Kind::Elm327 ? ", ELM327" : ", queueing"));
            ModelCar car(kind);
            car.adapter->answerMs = 40;
            car.adapter->atMs = 1;
            ASSERT_TRUE(car.connect());
            ASSERT_TRUE(car.read(RPM).ok);
            row.run(car);
        }
    }
}

// An adapter that accepts the connection and answers nothing (a wrong
// address, an adapter without power): the set-up ends at the first command
// that gets not a byte within the wait of an adapter's answer, so the user
// hears of it after that one wait, or two with the restore (ATD, then ATI;
// the reset between them is not asked of a silent adapter).
TEST(OneCommandInFlight, ADeadAdapterFailsTheConnectionAfterOneWait)
{
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "with the restore" : "without the restore");
        ModelCar car;
        car.adapter->freeze(true);
        const uint32_t start = car.now();
        EXPECT_FALSE(car.connect(restore));
        const uint32_t waits = restore ? 2 : 1;
        EXPECT_LE(car.now() - start, waits * ElmScantool::ADAPTER_ANSWER_MS + 100);
        EXPECT_EQ(car.adapter->commands().size(), restore ? 2u : 1u);
    }
}

// A bridge that puts a line end before every answer: the identity comes as
// "\rELM327 v1.5", from the connect on or from some point on, in the form a
// restart's banner has. As the answer of a proof it is the proof's answer,
// never a restart: one PID polled for half a minute (periodic proofs) reads
// on, nothing fails, the adapter is never set up again.
TEST(OneCommandInFlight, AnIdentityAfterALineEndIsTheProofsAnswer)
{
    for (bool fromConnect : {true, false}) {
        SCOPED_TRACE(fromConnect ? "from the connect on" : "from some point on");
        ModelCar car;
        car.adapter->answerMs = 40;
        car.adapter->atMs = 1;
        if (fromConnect)
            car.adapter->fault({"ATI", Fault::Answer, 0, -1, "\rELM327 v1.5"});
        ASSERT_TRUE(car.connect());
        ASSERT_TRUE(car.read(RPM).ok);
        if (!fromConnect)
            car.adapter->fault({"ATI", Fault::Answer, 0, -1, "\rELM327 v1.5"});
        const std::size_t mark = car.adapter->commands().size();
        const PollRun run = Poll(car, false, 30000, 0);
        EXPECT_EQ(run.wrong, 0) << Describe(run);
        EXPECT_EQ(run.failedAfter, 0) << Describe(run);
        EXPECT_GT(car.syncCommandsSince(mark), 10);
        const auto commands = car.adapter->commands();
        EXPECT_EQ(std::find(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), "ATE0"),
                  commands.end());
        EXPECT_TRUE(car.deviceEnabled());
    }
}

} // namespace onecommand
