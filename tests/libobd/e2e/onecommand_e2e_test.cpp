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
constexpr uint32_t FRAME_LIMIT_MS = 1500 + 2500 + 3 * PACING_MS;

constexpr uint8_t RPM = ParameterIdentifier::PID_ENGINE_RPM;
constexpr uint8_t SPEED = ParameterIdentifier::PID_VEHICLE_SPEED;

struct Read {
    bool ok = false;
    int shows = -1; // the count the value shown carries
    int own = -1;   // the count of the read's own request (-1: it never ran)
    uint32_t startMs = 0;
    uint32_t waitedMs = 0;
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

    bool connect() { return m_facade->connectionManager()->openConnection(adapter, DLP_AUTOMATIC, false); }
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
            if (commands[n - 1] == command) {
                read.own = adapter->countOfCommand(n - 1);
                break;
            }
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
        if (read.waitedMs > READ_LIMIT_MS) {
            ++run.tooLong;
            run.notes.push_back("read " + std::to_string(n) + " took " + std::to_string(read.waitedMs) + " ms");
        }
        if (read.ok && read.shows != read.own) {
            ++run.wrong;
            run.notes.push_back("read " + std::to_string(n) + " showed " + std::to_string(read.shows) +
                                ", its own request " + std::to_string(read.own));
        }
        if (read.ok && read.shows == read.own)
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
    EXPECT_LE(waited, FRAME_LIMIT_MS);
    const Read live = car.read(RPM);
    EXPECT_FALSE(live.ok);
    EXPECT_LE(live.waitedMs, READ_LIMIT_MS);
    const uint32_t closing = car.now();
    car.close();
    EXPECT_LE(car.now() - closing, ElmTransport::LATE_ANSWER_GRACE_MS + 100);
}

// An in-order answer that does not conform (a supported-MIDs answer without
// its MID byte) or answers another PID costs no time-out: the connection
// takes as long as with conforming answers, and a live read fails at once.
TEST(OneCommandInFlight, AnInOrderAnswerThatDoesNotConformCostsNoTimeOut)
{
    uint32_t conforming = 0;
    {
        ModelCar car;
        const uint32_t start = car.now();
        ASSERT_TRUE(car.connect());
        conforming = car.now() - start;
    }
    ModelCar car;
    car.adapter->fault({"0600", Fault::Answer, 0, -1, "7E8 05 46 C0 00 00 01"});
    const uint32_t start = car.now();
    ASSERT_TRUE(car.connect());
    EXPECT_LE(car.now() - start, conforming + 200);

    car.adapter->fault({"010C", Fault::Answer, 0, 1, "7E8 03 41 0D 37"});
    const Read wrong = car.read(RPM);
    EXPECT_FALSE(wrong.ok);
    EXPECT_LE(wrong.waitedMs, 2 * PACING_MS + car.adapter->answerMs);
    const Read next = car.read(RPM);
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.shows, next.own);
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
// Over a queueing adapter answering in 1 (its prompt held by Nagle), 40, 60
// and 100 ms.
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
            while (car.now() - start < 6000) {
                const Read read = car.read(RPM);
                ++reads;
                failed += read.ok ? 0 : 1;
                if (read.ok && read.shows != read.own && read.startMs > faultAt + 1000 + 2 * answerMs) {
                    ++wrongLater;
                    notes += "at " + std::to_string(read.startMs - faultAt) + " ms showed " +
                             std::to_string(read.shows) + ", its own " + std::to_string(read.own) + "\n";
                }
            }
            EXPECT_EQ(wrongLater, 0) << notes;
            EXPECT_LE(failed, 2);
            // The proof: one sync command a second, under 5 % of the rate
            // (an AT command answered in 1 ms against reads of 40 to 100 ms).
            EXPECT_LE(car.syncCommandsSince(mark), 7);
            EXPECT_GT(reads, 6000 / static_cast<int>(answerMs + 2 * PACING_MS) * 95 / 100);
        }
    }
}

// A frame of another PID that comes while a request waits for its own
// answer (a car that sends it unasked) does not fail the request: its own
// answer comes in its usual time and is read.
TEST(OneCommandInFlight, AnUnaskedFrameOfAnotherPidLeavesTheReadItsAnswer)
{
    for (bool inTurn : {false, true}) {
        SCOPED_TRACE(inTurn ? "PIDs in turn" : "one PID");
        ModelCar car;
        car.adapter->answerMs = 40;
        ASSERT_TRUE(car.connect());
        ASSERT_TRUE(car.read(RPM).ok);
        car.adapter->fault({"010C", Fault::Stray, 10, 5, "7E8 03 41 0D 55\r\r>"});
        const PollRun run = Poll(car, inTurn, 3000, car.now());
        EXPECT_EQ(run.wrong, 0) << Describe(run);
        EXPECT_EQ(run.failedAfter, 0) << Describe(run);
    }
}

// AT commands and OBD requests on one link, on an adapter whose requests
// take 20 to 200 ms and whose AT commands take 1 ms: over a minute of reads,
// with the battery voltage read every three seconds, no sync command goes
// out with PIDs in turn, and no more than the proof's one a second with one
// PID; no read fails.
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
            wrong += read.ok && read.shows != read.own ? 1 : 0;
        }
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(wrong, 0);
        if (inTurn)
            EXPECT_EQ(car.syncCommandsSince(mark), 0);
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
            EXPECT_TRUE(!read.ok || read.shows == read.own) << n;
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

} // namespace onecommand
