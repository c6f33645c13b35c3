// Adapter faults end to end: the simulated ELM327 misbehaves (silence,
// garbled bytes at a wrong serial rate, a lost prompt, a late second answer,
// an answer in small chunks, a link dropped halfway, "CAN ERROR",
// "BUFFER FULL", "ERR94", "LV RESET", a restart between two requests that
// the adapter announces unasked, with "LV RESET" or with its banner alone) while the sensor service of the
// library's facade reads the vehicle speed, or while a connection is
// attempted. Each ends within the adapter driver's time-outs with a clear
// outcome, and the next request works again: at once, after the one
// request that meets what the fault left in the adapter, or, where the
// adapter lost its set-up, once the connection is closed and opened again.
// Everything runs in virtual time through a real byte pipe (virtualpipe.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/link/elmtransport.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

// The vehicle speed's time-out, and the pause the dispatcher's worker takes
// after every request (the pause after the read before and the one after the
// read itself may fall into a read's span).
constexpr uint32_t READ_TIMEOUT_MS = 1500;
constexpr uint32_t PACING_MS = 30;
// Every wait of a connection attempt on a silent or failing adapter added
// up: identification and set-up (about 9 s), the automatic detection (10 s)
// and two tries of 2.5 s for each of the nine protocols with their AT
// commands (about 65 s), the ECU discovery's two probes (10 s), and after
// each of the 19 silent tries the next command's wait for the answer the
// adapter still owes (1.5 s each, about 29 s).
constexpr uint32_t CONNECT_LIMIT_MS = 125000;

enum class Fault {
    Silence,
    Garbage,
    MissingPrompt,
    LateAnswer,
    SplitChunks,
    DisconnectMidAnswer,
    CanError,
    BufferFull,
    Err94,
    LvReset,
    RestartBetweenRequests,
    BannerOnlyRestart,
};

// What follows the read that met the fault.
enum class After {
    Next, // the next read works
    // One more read fails, at its own time-out, then they work: the read
    // that met the fault heard nothing, so the next one waits for its
    // answer (its grace takes that read's whole time-out); the read after
    // it brings the link back in step first.
    OneMore,
    Reopen, // every read fails at once until the connection is opened again
};

struct FaultRow {
    const char* name;
    Fault fault;
    // The live-data read that meets the fault (on its 010D request).
    bool readWorks;
    uint32_t readWaitMs; // virtual time the read waits for the adapter
    const char* readLog; // a line the read logs, or nullptr
    After after;
    int goodAnswer; // which of the car's speed answers the next good read shows (0: the first read's)
    // A connection attempt during which the fault strikes every 0100 (or all traffic).
    bool connects;
    const char* connectLog; // why it failed
    bool resetToReconnect;  // the next attempt needs the adapter reset (the GUI's restore flag)
};

void PrintTo(const FaultRow& row, std::ostream* out)
{
    *out << row.name;
}

const FaultRow ROWS[] = {
    {"Silence", Fault::Silence, false, READ_TIMEOUT_MS, "Fetch done with timeout", After::OneMore, 2, false,
     "Failed to detect vehicle/working protocol", false},
    // Garbled bytes never end in a CR: the adapter keeps them as an unfinished
    // command line, so the next command behind them is answered "?" (given
    // to the garbled request, which still owes its answer).
    {"Garbage", Fault::Garbage, false, READ_TIMEOUT_MS, "Fetch done with timeout", After::OneMore, 1, false,
     "Failed to init device", true},
    // The answer without its prompt waits out the time-out; the sync
    // command's answer arrives behind it, in the same message, and ends it.
    {"MissingPrompt", Fault::MissingPrompt, false, READ_TIMEOUT_MS, "Fetch done with timeout", After::OneMore, 2, false,
     "Failed to detect vehicle/working protocol", false},
    // The second copy is drained before the next command is sent.
    {"LateAnswer", Fault::LateAnswer, true, 0, nullptr, After::Next, 2, true, nullptr, false},
    {"SplitChunks", Fault::SplitChunks, true, 0, nullptr, After::Next, 2, true, nullptr, false},
    // The driver halts when the pipe turns invalid; the GUI's next attempt
    // comes with a new pipe.
    {"DisconnectMidAnswer", Fault::DisconnectMidAnswer, false, 0, "Invalid connection -> skip", After::Reopen, 2, false,
     "Failed to detect vehicle/working protocol", false},
    {"CanError", Fault::CanError, false, 0, "Got error from adapter: 5", After::Next, 2, false,
     "Failed to detect vehicle/working protocol", false},
    {"BufferFull", Fault::BufferFull, false, 0, "Got error from adapter: 2", After::Next, 2, false,
     "Failed to detect vehicle/working protocol", false},
    // The chip reset itself (echo on, headers off) and searches no CAN
    // protocol any more; the next request sets it up again with the
    // protocol found at connection time.
    {"Err94", Fault::Err94, false, 0, "Adapter restarted (it said so)", After::Next, 2, false,
     "Failed to detect vehicle/working protocol", false},
    // The adapter restarted with its defaults after a supply dip (engine
    // cranking); the next request sets it up again.
    {"LvReset", Fault::LvReset, false, 0, "Adapter restarted (it said so)", After::Next, 2, false,
     "Failed to detect vehicle/working protocol", false},
    // The read is answered; then the supply dips while nothing is asked
    // (engine cranking) and the chip restarts, printing "LV RESET" and its
    // banner into the pipe. The next request looks at what waits there and
    // sets the adapter up again first. During a connection attempt the
    // search answers, but the chip is back at "automatic, nothing found"
    // when its protocol number is asked; a protocol tried on its own is
    // then set and answered, and taken.
    {"RestartBetweenRequests", Fault::RestartBetweenRequests, true, 0, nullptr, After::Next, 2, true, nullptr, false},
    // The same with a chip that prints only its identity banner.
    {"BannerOnlyRestart", Fault::BannerOnlyRestart, true, 0, nullptr, After::Next, 2, true, nullptr, false},
};

struct Read {
    bool ok = false;
    double kmh = -1;
    uint32_t waitedMs = 0;
};

// The petrol CAN car behind the facade, its connection service and sensor
// service; each connection attempt gets a new pipe, as the GUI makes one.
class FaultyCar {
public:
    FaultyCar()
        : m_engine(elmsim::Scenario::load("petrol_can"))
        , m_pids(elmsim::Scenario::load("petrol_can").ecus.at(0).pids)
    {
        m_facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        m_connection = ConnectionServiceBuilder::create(m_facade);
        m_sensors = SensorServiceBuilder::create(m_facade, m_connection);
    }
    ~FaultyCar() { close(); }

    bool connect(bool reset = false)
    {
        m_pipe = std::make_shared<elmtest::VirtualPipe>(m_engine, m_time.clock());
        m_pipe->garbled = m_garbled;
        return m_facade->connectionManager()->openConnection(m_pipe, DLP_AUTOMATIC, reset);
    }
    void close() { m_facade->connectionManager()->closeConnection(); }

    // The fault strikes `count` commands that begin with `command` (-1: all);
    // a garbled line or chunked answers last until endFault.
    void startFault(Fault fault, const std::string& command, int count)
    {
        switch (fault) {
        case Fault::Garbage:
            m_garbled = true;
            if (m_pipe)
                m_pipe->garbled = true;
            return;
        case Fault::SplitChunks:
            m_engine.setChunkSizes({1, 2, 3});
            return;
        default:
            m_engine.addFault(elmsim::FaultRule(command, kindOf(fault), 0, count));
        }
    }
    void endFault()
    {
        m_garbled = false;
        if (m_pipe)
            m_pipe->garbled = false;
        m_engine.setChunkSizes({});
        m_engine.clearFaults();
    }

    // One read of a live-data parameter through the sensor service (the
    // vehicle speed by default).
    Read readSpeed(ParameterIdentifier::Id pid = ParameterIdentifier::PID_VEHICLE_SPEED)
    {
        Read read;
        const uint32_t start = now();
        const auto values = m_sensors->fetchValues(pid);
        read.waitedMs = now() - start;
        read.ok = values.size() == 1 && values[0]->value && !values[0]->value->value.empty();
        if (read.ok)
            read.kmh = std::stod(values[0]->value->value);
        return read;
    }
    // The speed in the car's n-th answer to 010D (the first is 0).
    double speedOfAnswer(int n) const { return valueOfAnswer(ParameterIdentifier::PID_VEHICLE_SPEED, n); }
    // The value in the car's n-th answer to the speed or engine speed.
    double valueOfAnswer(ParameterIdentifier::Id pid, int n) const
    {
        const auto bytes = m_pids.at(static_cast<uint8_t>(pid)).at(static_cast<uint64_t>(n));
        return pid == ParameterIdentifier::PID_ENGINE_RPM ? (bytes.at(0) * 256 + bytes.at(1)) / 4.0 : bytes.at(0);
    }
    // How often the car was asked for a command so far.
    int asked(const std::string& command) const
    {
        const auto log = m_engine.commandLog();
        return static_cast<int>(std::count(log.begin(), log.end(), command));
    }
    // The link holds back the answer to the next `command` (see VirtualPipe::stall).
    void stall(const std::string& command, uint32_t lateByMs) { m_pipe->stall(command, lateByMs); }

    uint32_t now() { return m_time.clock().tickMs(); }
    bool logged(const std::string& text) const
    {
        for (const std::string& line : m_log.texts())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static elmsim::FaultKind kindOf(Fault fault)
    {
        switch (fault) {
        case Fault::Silence:
            return elmsim::FaultKind::Silence;
        case Fault::MissingPrompt:
            return elmsim::FaultKind::NoPrompt;
        case Fault::LateAnswer:
            return elmsim::FaultKind::LateAnswer;
        case Fault::DisconnectMidAnswer:
            return elmsim::FaultKind::Disconnect;
        case Fault::CanError:
            return elmsim::FaultKind::CanError;
        case Fault::BufferFull:
            return elmsim::FaultKind::BufferFull;
        case Fault::Err94:
            return elmsim::FaultKind::Err94;
        case Fault::LvReset:
            return elmsim::FaultKind::LvReset;
        case Fault::RestartBetweenRequests:
            return elmsim::FaultKind::Restart;
        case Fault::BannerOnlyRestart:
            return elmsim::FaultKind::BannerRestart;
        default:
            return elmsim::FaultKind::NoData;
        }
    }

    obd::test::LogCapture m_log;
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::map<uint8_t, elmsim::PidValue> m_pids;
    bool m_garbled = false;
    std::shared_ptr<elmtest::VirtualPipe> m_pipe;
    std::shared_ptr<IObdTorvane> m_facade;
    std::shared_ptr<IConnectionService> m_connection;
    std::shared_ptr<ISensorService> m_sensors;
};

class AdapterFault : public ::testing::TestWithParam<FaultRow> {};

} // namespace

TEST_P(AdapterFault, LiveDataReadEndsCleanlyAndReadsWorkAgain)
{
    const FaultRow& row = GetParam();
    FaultyCar car;
    ASSERT_TRUE(car.connect());
    const Read first = car.readSpeed();
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.kmh, car.speedOfAnswer(0));

    car.startFault(row.fault, "010D", 1);
    const Read faulty = car.readSpeed();
    car.endFault();
    EXPECT_EQ(faulty.ok, row.readWorks);
    if (faulty.ok) {
        EXPECT_EQ(faulty.kmh, car.speedOfAnswer(1));
    }
    // Within the read's time-out: at once when the adapter answered, the
    // whole time-out when it did not.
    EXPECT_GE(faulty.waitedMs, row.readWaitMs);
    EXPECT_LE(faulty.waitedMs, row.readWaitMs + 2 * PACING_MS);
    if (row.readLog) {
        EXPECT_TRUE(car.logged(row.readLog)) << row.readLog;
    }

    // A read that timed out leaves an answer owed: the next read waits for
    // it within its own time-out (here the adapter never sends it) and
    // fails; the read after it gets the link back in step and reads.
    if (row.after != After::Next) {
        const Read stillFailing = car.readSpeed();
        EXPECT_FALSE(stillFailing.ok);
        // Only the worker's pauses after a request (a failed one too), the
        // one before and its own, may fall into the read's span.
        const uint32_t wait = row.after == After::OneMore ? READ_TIMEOUT_MS : 0;
        EXPECT_GE(stillFailing.waitedMs, wait);
        EXPECT_LE(stillFailing.waitedMs, wait + 2 * PACING_MS);
    }
    if (row.after == After::Reopen) {
        car.close();
        ASSERT_TRUE(car.connect());
    }
    // The next good read shows the latest answer, never one that the fault
    // left behind in the pipe.
    const Read good = car.readSpeed();
    EXPECT_TRUE(good.ok);
    // At once: nothing is owed any more.
    if (row.readWaitMs > 0 && row.after != After::Reopen) {
        EXPECT_LE(good.waitedMs, 2 * PACING_MS);
    }
    EXPECT_EQ(good.kmh, car.speedOfAnswer(row.goodAnswer));
    EXPECT_TRUE(car.readSpeed().ok);
    // Only an adapter that restarted is set up again.
    const bool restarted = row.fault == Fault::Err94 || row.fault == Fault::LvReset ||
                           row.fault == Fault::RestartBetweenRequests || row.fault == Fault::BannerOnlyRestart;
    EXPECT_EQ(car.logged("Adapter restarted: setting it up again"), restarted);
}

TEST_P(AdapterFault, ConnectionAttemptEndsCleanlyAndTheNextOneConnects)
{
    const FaultRow& row = GetParam();
    FaultyCar car;
    car.startFault(row.fault, "0100", -1);
    const uint32_t start = car.now();
    EXPECT_EQ(car.connect(), row.connects);
    EXPECT_LE(car.now() - start, CONNECT_LIMIT_MS);
    car.endFault();
    if (!row.connects) {
        EXPECT_TRUE(car.logged(row.connectLog)) << row.connectLog;
        EXPECT_TRUE(car.logged("openConnection exit:failure"));
    }
    car.close();

    EXPECT_TRUE(car.connect(row.resetToReconnect));
    const Read read = car.readSpeed();
    EXPECT_TRUE(read.ok);
}

INSTANTIATE_TEST_SUITE_P(Faults, AdapterFault, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return info.param.name; });

// The adapter keeps the bytes of a garbled attempt as an unfinished command
// line: the next attempt's identification is answered "?" and fails (unless
// the adapter is reset first, see above); that answer ends the line, so the
// attempt after it connects.
TEST(AdapterFaultAftermath, GarbledAttemptLeavesTheAdapterAnUnfinishedLine)
{
    FaultyCar car;
    car.startFault(Fault::Garbage, "", -1);
    EXPECT_FALSE(car.connect());
    car.endFault();
    car.close();

    EXPECT_FALSE(car.connect());
    EXPECT_TRUE(car.logged("Failed to init device"));
    car.close();
    EXPECT_TRUE(car.connect());
    EXPECT_TRUE(car.readSpeed().ok);
}

// Live data over a link that stalls: the car's answer to a read of the
// vehicle speed comes late, past the read's time-out, and everything behind
// it with it. That read fails; each read after it (the speed again, or the
// engine speed as a table of two sensors reads next) shows the car's answer
// to its own request or fails within its own time-out and a proof's, and
// one of them reads again; none shows the late answer. Virtual time.
TEST(LinkStall, ALateAnswerNeverReachesALaterRead)
{
    struct Row {
        const char* name;
        uint32_t lateByMs; // after the request went out
    };
    const Row rows[] = {
        {"just past the time-out", READ_TIMEOUT_MS + 10},
        {"1.7 s", 1700},
        {"2.8 s", 2800},
        // Later than the grace a next command gave a late answer before it went out.
        {"past the grace", READ_TIMEOUT_MS + ElmTransport::LATE_ANSWER_GRACE_MS + 200},
        {"a stall of 6 s", 6000},
    };
    const struct {
        ParameterIdentifier::Id pid;
        const char* command;
    } nextReads[] = {{ParameterIdentifier::PID_VEHICLE_SPEED, "010D"}, {ParameterIdentifier::PID_ENGINE_RPM, "010C"}};
    for (const Row& row : rows) {
        for (const auto& next : nextReads) {
            SCOPED_TRACE(std::string(row.name) + ", then " + next.command);
            FaultyCar car;
            ASSERT_TRUE(car.connect());
            ASSERT_TRUE(car.readSpeed().ok);

            car.stall("010D", row.lateByMs);
            const Read late = car.readSpeed();
            EXPECT_FALSE(late.ok);
            EXPECT_LE(late.waitedMs, READ_TIMEOUT_MS + 2 * PACING_MS);

            bool readAgain = false;
            for (int n = 0; n < 6 && !readAgain; ++n) {
                const Read read = car.readSpeed(next.pid);
                // A proof that brings the link back in step waits in its own
                // time, not the read's.
                EXPECT_LE(read.waitedMs, READ_TIMEOUT_MS + ElmTransport::PROOF_WAIT_MS + 2 * PACING_MS);
                if (read.ok) {
                    // The car's answer to this read's own request.
                    EXPECT_NEAR(read.kmh, car.valueOfAnswer(next.pid, car.asked(next.command) - 1), 0.5) << n;
                    readAgain = true;
                }
            }
            EXPECT_TRUE(readAgain);
            const Read speed = car.readSpeed();
            EXPECT_TRUE(speed.ok);
            EXPECT_EQ(speed.kmh, car.speedOfAnswer(car.asked("010D") - 1));
        }
    }
}
