// The adapter link in real time: the library's facade over its byte pipe
// (obd::DataBridge) and two pump threads, over a TCP socket on 127.0.0.1, to
// a scripted adapter that queues commands, or stops the one it is busy with
// at the next byte as a real chip does (tcpadapter.h). What virtual time
// could not show: one extra message on the way (an answer sent twice, a
// stray prompt) leaves the link one answer behind for a short while only;
// unasked frames that name another PID do not fail the read still waiting
// for its own answer; AT commands and OBD requests on a jittery adapter
// cost no needless sync command. Timing alone never fails a read or the
// set-up: answers that come later or sooner than the ones before, a
// start-up banner, slow protocol answers, an identity after a line end; a
// silent adapter ends in reads that go on or a connection reported lost,
// a dead one in a connect that fails soon; the proofs of one PID polled
// back to back are spaced by their own cost.
//
// With LINK_REPORT set, every row prints a line of its counts and times;
// with LINK_FULL set as well, the long rows run for their full durations
// (a minute of jitter, 140 NO DATA answers, ...) instead of CI's short ones.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logcapture.h"
#include "memorysettings.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/link/databridge.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/link/idevice.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "obd/services/itroublecodeservice.h"
#include "tcpadapter.h"

using namespace obd;
using realtime::Clock;
using realtime::MsSince;
using realtime::TcpAdapter;

namespace {

constexpr uint8_t RPM = ParameterIdentifier::PID_ENGINE_RPM;
constexpr uint8_t SPEED = ParameterIdentifier::PID_VEHICLE_SPEED;

bool Reporting()
{
    return std::getenv("LINK_REPORT") != nullptr;
}

// The long rows run their full durations (for a report), not CI's.
bool FullLength()
{
    return std::getenv("LINK_FULL") != nullptr;
}

// CI's duration, or the full one.
uint32_t Length(uint32_t ciMs, uint32_t fullMs)
{
    return FullLength() ? fullMs : ciMs;
}

struct Read {
    bool ok = false;
    int shows = -1;
    // The counts of the read's own requests that were answered (a read
    // that asks again writes its request more than once: any of their
    // answers is its own).
    std::vector<int> owns;
    Clock::time_point start;

    bool right() const { return ok && std::find(owns.begin(), owns.end(), shows) != owns.end(); }
};

// The host: the byte pipe, a thread that pumps what the socket brings into
// it and one that pumps what the library writes out to the socket, and the
// library's facade over it. The socket is connected as the connection
// opens, so that what the adapter does as its port opens meets the set-up.
class Host {
public:
    explicit Host(TcpAdapter& adapter)
        : m_adapter(adapter)
    {
        m_facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        m_connection = ConnectionServiceBuilder::create(m_facade);
        m_sensors = SensorServiceBuilder::create(m_facade, m_connection);
        m_codes = TroubleCodeServiceBuilder::create(m_facade, m_connection);
    }
    ~Host()
    {
        close();
        m_stop.store(true);
        m_pipe->invalidate();
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        if (m_in.joinable())
            m_in.join();
        if (m_out.joinable())
            m_out.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // Connects the socket, starts the pumps and opens the connection; with
    // `restore`, the adapter is reset to its defaults first (ATD).
    bool connect(bool restore = false)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_adapter.port());
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return false;
        m_in = std::thread([this] {
            char buffer[512];
            for (;;) {
                const ssize_t got = ::recv(m_socket, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    return;
                m_pipe->set(std::vector<uint8_t>(buffer, buffer + got));
            }
        });
        m_out = std::thread([this] {
            std::vector<uint8_t> bytes;
            while (!m_stop.load()) {
                if (m_pipe->get(bytes))
                    ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            }
        });
        const Clock::time_point start = Clock::now();
        const bool connected = manager().openConnection(m_pipe, DLP_AUTOMATIC, restore);
        m_connectMs = MsSince(start);
        return connected;
    }
    // How long the last connect took to open the connection.
    uint32_t connectMs() const { return m_connectMs; }

    Read read(uint8_t pid)
    {
        Read read;
        read.start = Clock::now();
        const std::size_t before = m_adapter.commands().size();
        const auto values = m_sensors->fetchValues(static_cast<ParameterIdentifier::Id>(pid));
        read.ok = values.size() == 1 && values[0]->value && !values[0]->value->value.empty();
        if (read.ok)
            read.shows = TcpAdapter::countOf(pid, std::stod(values[0]->value->value));
        // What the read showed came before it returned: every answer it
        // could show is counted by now.
        const std::string command = pid == RPM ? "010C" : "010D";
        const auto commands = m_adapter.commands();
        for (std::size_t n = before; n < commands.size(); ++n) {
            const int count = commands[n] == command ? m_adapter.countOfCommand(n) : -1;
            if (count >= 0)
                read.owns.push_back(count);
        }
        return read;
    }

    // Freeze frame 0's code: "P0300" when read, "" when the read says the
    // car holds none, "failed" when the read failed.
    std::string frameCode()
    {
        bool ok = false;
        const auto code = m_codes->fetchFreezeFrameTroubleCode(0, &ok);
        if (!ok)
            return "failed";
        return code ? code->code : "";
    }

    // Whether the library reported the connection lost: the pipe given up,
    // or the adapter no longer counted as connected.
    bool lost()
    {
        const auto device = manager().device();
        return m_pipe->isGivenUp() || !device || !device->isEnabled();
    }

    void close() { manager().closeConnection(); }

    // The library's last `lines` log lines, for a failure's message.
    std::string log(std::size_t lines = 80) const
    {
        const auto texts = m_log.texts();
        std::string out = "library log, last lines:\n";
        for (std::size_t n = texts.size() > lines ? texts.size() - lines : 0; n < texts.size(); ++n)
            out += "  " + texts[n] + "\n";
        return out;
    }

    float batteryVoltage() { return manager().proxy()->batteryVoltage(); }

    IConnectionManager& manager() { return *m_facade->connectionManager(); }
    std::shared_ptr<DataBridge> pipe() { return m_pipe; }

private:
    TcpAdapter& m_adapter;
    obd::test::LogCapture m_log;
    std::shared_ptr<DataBridge> m_pipe = std::make_shared<DataBridge>();
    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_in;
    std::thread m_out;
    uint32_t m_connectMs = 0;
    std::shared_ptr<IObdTorvane> m_facade;
    std::shared_ptr<IConnectionService> m_connection;
    std::shared_ptr<ISensorService> m_sensors;
    std::shared_ptr<ITroubleCodeService> m_codes;
};

struct Polled {
    int reads = 0;
    int failed = 0;
    int wrong = 0;          // showed another request's answer
    int wrongLate = 0;      // of them, those that began more than lateMs after the fault
    int syncCommands = 0;   // ATI written while polling
    uint32_t ms = 0;        // how long the reads took
    uint32_t lateMs = 1000; // see wrongLate
    int lastWrongMs = -1;   // when the last wrong read began, after the fault (-1: none since one came)
    std::string notes;      // the first reads that failed or were wrong

    // Counts one read, the n-th.
    void add(const Read& read, int n, const TcpAdapter& adapter)
    {
        ++reads;
        if (!read.ok) {
            ++failed;
            note("read " + std::to_string(n) + " failed");
            return;
        }
        if (read.right())
            return;
        ++wrong;
        const Clock::time_point faultAt = adapter.faultWrittenAt();
        const bool late = faultAt == Clock::time_point{} || read.start > faultAt + std::chrono::milliseconds(lateMs);
        if (late)
            ++wrongLate;
        if (faultAt != Clock::time_point{}) {
            // 0: the read began before the fault came.
            const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(read.start - faultAt).count();
            lastWrongMs = static_cast<int>(std::max<decltype(after)>(0, after));
        }
        // The read's own request may not be answered yet as it ends (a link
        // one behind takes an earlier answer for it).
        std::string owns;
        for (int own : read.owns)
            owns += (owns.empty() ? "" : " or ") + std::to_string(own);
        note("read " + std::to_string(n) + " showed " + std::to_string(read.shows) + ", its own " +
             (owns.empty() ? std::string("not answered yet") : owns) +
             (late ? " (more than " + std::to_string(lateMs) + " ms after the fault)" : std::string()));
    }

private:
    void note(const std::string& text)
    {
        if (failed + wrong <= 20)
            notes += text + "\n";
    }
};

// Whether a command is one of the link's proofs (the identity, the
// protocol's description: after the set-up nothing else writes them).
bool IsSyncCommand(const std::string& command)
{
    return command == "ATI" || command == "ATDP";
}

// The sync commands written since the n-th command.
int SyncCommandsSince(const TcpAdapter& adapter, std::size_t mark)
{
    const auto commands = adapter.commands();
    return static_cast<int>(
        std::count_if(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), IsSyncCommand));
}

// Reads `pid` back to back (or RPM and speed in turn) for `forMs`; `fault`
// runs once, after `faultAtMs`. A wrong read that begins more than `lateMs`
// after the fault counts as late.
template <typename Fault>
Polled Poll(Host& host, TcpAdapter& adapter, bool inTurn, uint32_t forMs, uint32_t faultAtMs, Fault fault,
            uint32_t lateMs = 1000)
{
    Polled polled;
    polled.lateMs = lateMs;
    const std::size_t mark = adapter.commands().size();
    const Clock::time_point start = Clock::now();
    bool faulted = false;
    for (int n = 0; MsSince(start) < forMs; ++n) {
        if (!faulted && MsSince(start) >= faultAtMs) {
            fault();
            faulted = true;
        }
        polled.add(host.read(inTurn && n % 2 == 1 ? SPEED : RPM), n, adapter);
    }
    polled.ms = MsSince(start);
    polled.syncCommands = SyncCommandsSince(adapter, mark);
    return polled;
}

Polled Poll(Host& host, TcpAdapter& adapter, bool inTurn, uint32_t forMs)
{
    return Poll(host, adapter, inTurn, forMs, 0, [] {});
}

// With LINK_REPORT set, a line of counts per row (for comparisons between
// builds), and what else the row measured.
void Report(const std::string& row, const Polled& polled, const std::string& more = "")
{
    if (!Reporting())
        return;
    const std::string lastWrong =
        polled.lastWrongMs >= 0 ? ", the last " + std::to_string(polled.lastWrongMs) + " ms after it" : "";
    std::printf(
        "%s: %d reads, %d failed, %d wrong (%d more than %u ms after the fault%s), %d sync commands, %u ms%s%s\n",
        row.c_str(), polled.reads, polled.failed, polled.wrong, polled.wrongLate, polled.lateMs, lastWrong.c_str(),
        polled.syncCommands, polled.ms, more.empty() ? "" : ", ", more.c_str());
}

void Report(const std::string& row, const std::string& text)
{
    if (Reporting())
        std::printf("%s: %s\n", row.c_str(), text.c_str());
}

} // namespace

// One PID polled back to back; one answer sent twice, or a bare prompt into
// a request. Over a queueing adapter answering in 40 to 100 ms, with Nagle's
// algorithm holding small writes and without: at most a second of reads
// after the fault shows another request's answer, and every read after that
// its own. The evidence has the answers proven for a while (a second after
// a copy); two seconds after the fault the proof is back to its periodic
// pace. (An adapter answering in 1 ms is in the virtual-time table: over
// this socket its extra message never outlasted the drain before a write.)
// On an adapter whose answers vary from 20 to 200 ms and whose identity
// takes 250 ms, the periodic proof is 10 s apart and an answer's time is a
// weak sign: the link may stay behind longer, but not 5 s.
TEST(LinkInRealTime, AnExtraMessageLeavesTheLinkBehindForAWhileOnly)
{
    struct Row {
        const char* name;
        uint32_t obdMinMs;
        uint32_t obdMaxMs;
        bool nagle;
        uint32_t syncMs;   // ATI's time, at set-up as well (0: that of the AT commands)
        uint32_t behindMs; // no wrong read begins later than this after the fault
        std::function<void(TcpAdapter&)> fault;
    };
    const Row rows[] = {
        {"40 ms, a bare prompt 20 ms into a request", 40, 40, false, 0, 1000,
         [](TcpAdapter& a) { a.strayIntoNextRequest(20, "\r\r>"); }},
        {"60 ms, a copy 100 ms later", 60, 60, false, 0, 1000, [](TcpAdapter& a) { a.copyNextAnswer(100); }},
        {"60 ms, Nagle, a copy 500 ms later", 60, 60, true, 0, 1000, [](TcpAdapter& a) { a.copyNextAnswer(500); }},
        {"100 ms, a copy 250 ms later", 100, 100, false, 0, 1000, [](TcpAdapter& a) { a.copyNextAnswer(250); }},
        {"20-200 ms, ATI 250 ms, a copy 100 ms later", 20, 200, false, 250, 5000,
         [](TcpAdapter& a) { a.copyNextAnswer(100); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcpAdapter adapter({row.obdMinMs, row.obdMaxMs, 1, row.nagle, 1});
        if (row.syncMs > 0)
            adapter.answerTime("ATI", row.syncMs, row.syncMs);
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        // The fault 800 ms in, and a second of reads after the time the link
        // may stay behind.
        const Polled polled = Poll(
            host, adapter, false, 800 + row.behindMs + 1000, 800, [&] { row.fault(adapter); }, row.behindMs);
        const Polled later = Poll(host, adapter, false, 1200);
        Report(row.name, polled,
               "then " + std::to_string(later.syncCommands) + " sync commands, " + std::to_string(later.wrong) +
                   " wrong in " + std::to_string(later.ms) + " ms");
        EXPECT_NE(adapter.faultWrittenAt(), Clock::time_point{});
        EXPECT_EQ(polled.wrongLate + later.wrong, 0) << polled.notes << later.notes << host.log();
        EXPECT_LE(polled.failed + later.failed, 3) << polled.notes << later.notes << host.log();
        // Back to the periodic proof, one a second at most (measured: 0 to
        // 2 in the 1.2 s; the bound keeps twice that, and a link still
        // proving every answer writes ten or more).
        EXPECT_LE(later.syncCommands, 4) << later.notes;
    }
}

// Every answer sent twice for seconds on end, 30, 100 or 300 ms later,
// while one PID is polled or RPM and speed are read in turn: nothing in the
// copies tells them from the answers that follow. One read at most shows
// another request's value, and only at the onset (within a second of the
// first copy): once copies are seen, each answer's copy is passed over in
// its place before the next request goes out. Reads may fail while the link
// proves itself, but they go on.
TEST(LinkInRealTime, EveryAnswerSentTwiceShowsAnotherRequestsValueAtTheOnsetAtMost)
{
    struct Row {
        bool inTurn;
        uint32_t copyMs;
        int wrongAtMost;
    };
    const uint32_t forMs = Length(4000, 20000);
    // At the onset only the time judge tells the first copy from an answer:
    // one that comes in the last quarter of a read's answer time is taken
    // (a copy 100 ms later of reads of 40 ms lands early in a read on an idle
    // machine, anywhere on a loaded one).
    for (const Row& row : {Row{true, 300, 1}, Row{false, 30, 1}, Row{false, 100, 1}, Row{false, 300, 1}}) {
        const std::string name = std::string(row.inTurn ? "PIDs in turn" : "one PID") + ", every answer sent twice " +
                                 std::to_string(row.copyMs) + " ms later for " + std::to_string(forMs) + " ms";
        SCOPED_TRACE(name);
        TcpAdapter adapter({40, 40, 1, false, 1});
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        ASSERT_TRUE(host.read(RPM).ok);
        adapter.copyEveryAnswer(row.copyMs, forMs);
        const Polled polled = Poll(host, adapter, row.inTurn, forMs);
        Report(name, polled);
        EXPECT_LE(polled.wrong, row.wrongAtMost) << polled.notes << host.log();
        EXPECT_EQ(polled.wrongLate, 0) << polled.notes << host.log();
        // Measured: 48 (copies 30 ms later) to 107 in 4 s alone, 9 at worst
        // with every real-time test started at once on one busy core; a link
        // that fails every read while copies come gets none or one.
        EXPECT_GT(polled.reads - polled.failed, 4) << polled.notes;
    }
}

// Every answer sent twice 100 ms later on an adapter whose identity (the
// proof) takes 1.6 s, longer than the proof's shortest wait: a copy of an
// earlier identity never settles a later proof, no read that began after
// the first copy came shows another request's value, and the values keep
// coming: no gap between two of them over 5 s.
TEST(LinkInRealTime, ASlowIdentityWhileEveryAnswerComesTwice)
{
    const uint32_t forMs = Length(6000, 20000);
    TcpAdapter adapter({40, 40, 1, false, 1});
    adapter.answerTime("ATI", 1600, 1600);
    Host host(adapter);
    ASSERT_TRUE(host.connect());
    ASSERT_TRUE(host.read(RPM).ok);
    adapter.copyEveryAnswer(100, forMs);
    Polled polled;
    uint32_t longestGapMs = 0;
    Clock::time_point lastValue = Clock::now();
    const Clock::time_point start = Clock::now();
    for (int n = 0; MsSince(start) < forMs; ++n) {
        const Read read = host.read(RPM);
        polled.add(read, n, adapter);
        if (read.ok) {
            longestGapMs = std::max(longestGapMs, MsSince(lastValue));
            lastValue = Clock::now();
        }
    }
    longestGapMs = std::max(longestGapMs, MsSince(lastValue));
    polled.ms = MsSince(start);
    Report("ATI 1.6 s, every answer sent twice 100 ms later", polled,
           "the longest gap " + std::to_string(longestGapMs) + " ms");
    // A read under way as the first copy came may show it (the time judge,
    // taught by proven answers only, has nothing to judge by where a proof
    // costs forty reads): one at most, at the onset.
    EXPECT_LE(polled.wrong, 1) << polled.notes << host.log();
    EXPECT_EQ(polled.wrongLate, 0) << polled.notes << host.log();
    // Measured: 2.0 s alone (the onset's quiet and its proof of 1.6 s),
    // 7.2 s at worst with every real-time test at once on one busy core.
    EXPECT_LE(longestGapMs, 15000u) << polled.notes << host.log();
}

// Unasked frames that name another PID, one every 1, 50 or 200 ms, while
// one PID is polled: no read shows a wrong value, and from one every 50 ms
// on at least 95 % of reads succeed. On an adapter that stops a command at
// the first byte that comes in (a real ELM327), a frame every 50 ms fails no
// read either, one PID polled or PIDs in turn: a command written while the
// adapter is still busy would cost the one it stops. (With PIDs in turn the
// frames name a third PID, the coolant temperature: a frame that names the
// PID being read is its answer as far as anything in it tells.)
TEST(LinkInRealTime, UnaskedFramesOfAnotherPidLeaveTheReadsTheirAnswers)
{
    struct Row {
        uint32_t periodMs;
        bool nagle;
        bool stopOnCharacter;
        uint32_t oneMs;    // one PID polled
        uint32_t inTurnMs; // then PIDs in turn (0: not)
    };
    const Row rows[] = {
        {1, false, false, 2500, 0},
        {50, true, false, 2500, 0},
        {200, false, false, 2500, 0},
        {50, false, true, Length(5000, 30000), Length(2000, 30000)},
    };
    for (const Row& row : rows) {
        const std::string name = "unasked every " + std::to_string(row.periodMs) + " ms" +
                                 (row.nagle ? ", Nagle" : "") + (row.stopOnCharacter ? ", stopped by a byte" : "");
        SCOPED_TRACE(name);
        TcpAdapter::Options options{40, 40, 1, row.nagle, 1};
        options.stopOnCharacter = row.stopOnCharacter;
        TcpAdapter adapter(options);
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        adapter.unaskedEvery(row.periodMs, "7E8 03 41 0D 55\r\r>", row.oneMs);
        const Polled polled = Poll(host, adapter, false, row.oneMs);
        Polled inTurn;
        if (row.inTurnMs > 0) {
            adapter.unaskedEvery(row.periodMs, "7E8 03 41 05 7B\r\r>", row.inTurnMs);
            inTurn = Poll(host, adapter, true, row.inTurnMs);
        }
        Report(name, polled,
               row.inTurnMs > 0 ? "PIDs in turn: " + std::to_string(inTurn.reads) + " reads, " +
                                      std::to_string(inTurn.failed) + " failed, " + std::to_string(inTurn.wrong) +
                                      " wrong; " + std::to_string(adapter.stops()) + " commands stopped"
                                : std::string());
        EXPECT_EQ(polled.wrong + inTurn.wrong, 0) << polled.notes << inTurn.notes << host.log();
        if (row.stopOnCharacter) {
            EXPECT_EQ(polled.failed + inTurn.failed, 0)
                << polled.notes << inTurn.notes << host.log() << adapter.dialogue();
        } else if (row.periodMs >= 50) {
            EXPECT_GE((polled.reads - polled.failed) * 100, polled.reads * 95)
                << polled.failed << " of " << polled.reads << " failed";
        }
    }
}

// AT commands and OBD requests on one link, on an adapter whose answers vary
// from 20 to 200 ms: the battery voltage (answered at once) read every
// second between the requests costs no sync command, nor does the jitter.
TEST(LinkInRealTime, AJitteryAdapterAndAtCommandsCostNoSyncCommand)
{
    TcpAdapter adapter({20, 200, 1, true, 7});
    Host host(adapter);
    ASSERT_TRUE(host.connect());
    const std::size_t mark = adapter.commands().size();
    const Clock::time_point start = Clock::now();
    Polled polled;
    uint32_t lastVoltage = 0;
    for (int n = 0; MsSince(start) < 4000; ++n) {
        if (MsSince(start) - lastVoltage >= 1000) {
            EXPECT_GT(host.batteryVoltage(), 0.0f);
            lastVoltage = MsSince(start);
        }
        polled.add(host.read(n % 2 == 0 ? RPM : SPEED), n, adapter);
    }
    polled.ms = MsSince(start);
    polled.syncCommands = SyncCommandsSince(adapter, mark);
    Report("jittery 20-200 ms, ATRV every second", polled);
    // The voltage's answer is never proven: no sync command right after an
    // ATRV. (The time judge may prove an answer sooner than the ones it has
    // learnt while it learns, a sync command elsewhere.)
    const auto commands = adapter.commands();
    for (std::size_t i = mark; i + 1 < commands.size(); ++i)
        EXPECT_FALSE(commands[i] == "ATRV" && IsSyncCommand(commands[i + 1])) << "command " << i;
    EXPECT_EQ(polled.failed, 0) << polled.notes;
    EXPECT_EQ(polled.wrong, 0) << polled.notes;
    // The reads go on between the voltage reads (measured: 25 or 26 in the
    // 4 s, 21 under TSan; the bound keeps half of that). A link that lost
    // more than half a second to every voltage read would get fewer.
    EXPECT_GT(polled.reads, 10);
}

// Answers that vary from 20 to 200 ms from the first request on, with no
// fault: an answer sooner than the ones before is no sign of anything, and
// no read fails or shows another request's value. The first seconds of a
// connection, when few answer times are known, matter most.
TEST(LinkInRealTime, AJitteryAdapterFailsNoRead)
{
    struct Row {
        unsigned seed;
        bool inTurn;
    };
    const uint32_t forMs = Length(1500, 60000);
    for (const Row& row : {Row{3, false}, Row{5, true}}) {
        const std::string name =
            "jittery 20-200 ms, seed " + std::to_string(row.seed) + (row.inTurn ? ", PIDs in turn" : ", one PID");
        SCOPED_TRACE(name);
        TcpAdapter adapter({20, 200, 1, false, row.seed});
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        const Polled polled = Poll(host, adapter, row.inTurn, forMs);
        Report(name, polled);
        EXPECT_EQ(polled.failed, 0) << polled.notes;
        EXPECT_EQ(polled.wrong, 0) << polled.notes;
    }
}

// A read is never failed for coming sooner than the answers before it: a
// supported PID answered in 60 ms after a run of 300-ms "NO DATA" answers
// for another one (all other requests 100 ms), and a request answered four
// times faster than the rest (30 ms against 120), asked once in a while
// between them (once in 150 in the full run), are read every time.
TEST(LinkInRealTime, AnAnswerSoonerThanTheOnesBeforeIsRead)
{
    struct Row {
        std::string name;
        uint32_t obdMs;    // every OBD answer
        int before;        // RPM reads before each speed read
        int cycles;        // of them
        uint32_t noDataMs; // the RPM reads are answered "NO DATA" this late (0: counted, in obdMs)
        uint32_t speedMs;  // the speed's answer
    };
    const Row rows[] = {
        {"a supported PID in 60 ms after NO DATA answers of 300 ms", 100, FullLength() ? 140 : 10, 1, 300, 60},
        {"a request 4x faster than the rest", 120, FullLength() ? 149 : 8, FullLength() ? 4 : 2, 0, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcpAdapter adapter({row.obdMs, row.obdMs, 1, false, 1});
        adapter.answerTime("010D", row.speedMs, row.speedMs);
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        const std::size_t mark = adapter.commands().size();
        const Clock::time_point start = Clock::now();
        Polled others;
        Polled speeds;
        for (int cycle = 0; cycle < row.cycles; ++cycle) {
            if (row.noDataMs > 0)
                adapter.scriptNext("010C", row.noDataMs, "NO DATA", row.before);
            for (int n = 0; n < row.before; ++n) {
                const Read read = host.read(RPM);
                if (row.noDataMs == 0)
                    others.add(read, n, adapter);
            }
            speeds.add(host.read(SPEED), cycle, adapter);
        }
        speeds.ms = MsSince(start);
        speeds.syncCommands = SyncCommandsSince(adapter, mark);
        Report(row.name + ", " + std::to_string(row.before) + " before each", speeds,
               "others: " + std::to_string(others.reads) + " reads, " + std::to_string(others.failed) + " failed, " +
                   std::to_string(others.wrong) + " wrong");
        EXPECT_EQ(speeds.failed, 0) << speeds.notes;
        EXPECT_EQ(speeds.wrong, 0) << speeds.notes;
        EXPECT_EQ(others.failed, 0) << others.notes;
        EXPECT_EQ(others.wrong, 0) << others.notes;
    }
}

// A freeze frame the ECU answers "NO DATA" at first, in the 150 ms every
// request takes from the connection on, and then, asked again once its
// status has been read, six times faster: the frame is read, or its read
// fails; it is never taken for a frame the car does not hold.
TEST(LinkInRealTime, AFrameAnsweredFasterWhenAskedAgainIsAFrameOrAFailure)
{
    TcpAdapter adapter({150, 150, 1, false, 1});
    Host host(adapter);
    ASSERT_TRUE(host.connect());
    adapter.scriptNext("020200", 150, "NO DATA");
    adapter.scriptNext("020200", 25);
    const std::size_t mark = adapter.commands().size();
    const std::string code = host.frameCode();
    const auto commands = adapter.commands();
    const auto frameRequests =
        std::count(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), std::string("020200"));
    Report("a frame answered 6x faster when asked again", "code \"" + code + "\", " + std::to_string(frameRequests) +
                                                              " frame requests, connect " +
                                                              std::to_string(host.connectMs()) + " ms");
    EXPECT_TRUE(code == "P0300" || code == "failed") << code;
    // The frame was asked again: the fast answer was there to be read.
    EXPECT_GE(frameRequests, 2);
}

// Slow answers at set-up: a protocol number and text answered in 500 to
// 650 ms, and the first request after the protocol search answered after
// 1.5 s ("SEARCHING..." first). The adapter is set up and the car found.
// Measured: 3.7 s; the bound keeps twice that. It still catches a set-up
// that waits out the time-out (3.5 s) of both slow protocol answers, not
// one that loses a few seconds less to them: the exact bound, 5 s, is held
// in virtual time (OneCommandInFlight.ASlowOrChattyAdapterStillConnects).
TEST(LinkInRealTime, SlowProtocolAnswersAtSetUpStillConnect)
{
    const int connects = FullLength() ? 4 : 1;
    for (int n = 0; n < connects; ++n) {
        SCOPED_TRACE("connect " + std::to_string(n));
        TcpAdapter adapter({40, 40, 1, false, static_cast<unsigned>(n + 1)});
        adapter.answerTime("ATDPN", 500, 650);
        adapter.answerTime("ATDP", 500, 650);
        adapter.scriptNext("0100", 1500);
        Host host(adapter);
        const bool connected = host.connect();
        Report("slow protocol answers and a 1.5 s search, connect " + std::to_string(n),
               std::string(connected ? "connected" : "not connected") + " in " + std::to_string(host.connectMs()) +
                   " ms");
        EXPECT_TRUE(connected);
        // Measured 4.5 s alone, 9.2 s at worst with every real-time test
        // started at once on one busy core under the thread sanitizer.
        EXPECT_LE(host.connectMs(), 20000u);
        if (connected) {
            const Read read = host.read(RPM);
            EXPECT_TRUE(read.right());
        }
    }
}

// The adapter restarts as its port opens (a USB adapter powered by the
// port): its banner comes just before the first set-up command is taken, or
// 5 ms after the connection is accepted, while the first set-up command
// waits for its answer (an AT command takes 20 ms, as over a serial line).
// The set-up passes over it: the adapter is set up, and the reads after it
// show their own answers.
TEST(LinkInRealTime, AStartUpBannerIsPassedOver)
{
    struct Row {
        const char* name;
        std::function<void(TcpAdapter&)> banner;
    };
    const Row rows[] = {
        {"banner as the first command comes", [](TcpAdapter& a) { a.bannerOnFirstCommand(); }},
        {"banner 5 ms after the port opens", [](TcpAdapter& a) { a.bannerAfterAccept(5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcpAdapter adapter({40, 40, 20, false, 1});
        row.banner(adapter);
        Host host(adapter);
        const bool connected = host.connect();
        Polled polled;
        if (connected)
            polled = Poll(host, adapter, true, 500);
        Report(row.name, polled,
               std::string(connected ? "connected" : "not connected") + " in " + std::to_string(host.connectMs()) +
                   " ms");
        EXPECT_EQ(adapter.restarts(), 1);
        EXPECT_TRUE(connected);
        EXPECT_EQ(polled.failed, 0) << polled.notes;
        EXPECT_EQ(polled.wrong, 0) << polled.notes;
    }
}

// The adapter falls silent: it stops answering the sync command (ATI)
// while one PID is polled, every other command still answered, and the
// reads go on or the connection is reported lost (the pipe given up, the
// adapter no longer counted as connected). An adapter whose identity takes
// 800 ms answers nothing at all any more while a PID is polled; a
// connection left idle after one read (only the dispatcher's keep-alive, a
// 0100 after every 5 s of quiet, goes out) gets no answer to its proofs
// (ATI, ATDP) any more: both are reported lost. The library gives such an
// adapter up within 15 s, a bound held in virtual time for the silent sync
// command (OneCommandInFlight.EvidenceIsSettledAndNeverShowsAnotherRequestsAnswer);
// here each row waits twice the time it measured.
TEST(LinkInRealTime, ASilentAdapterEndsInReadsOrALostConnection)
{
    struct Row {
        const char* name;
        uint32_t syncMs;       // ATI's time, at set-up as well (0: that of the AT commands)
        bool polled;           // one PID polled back to back (else idle after one read)
        bool mustBeLost;       // else the reads may go on
        uint32_t lostWithinMs; // measured: half of it, or as the row says
        std::function<void(TcpAdapter&)> silence;
        int keepAlivesAtMost = -1; // written after the silence before the loss (-1: not counted)
    };
    const Row rows[] = {
        {"ATI silent while one PID is polled", 0, true, false, 17000, [](TcpAdapter& a) { a.silence("ATI"); }},
        {"ATI 800 ms, the adapter frozen while one PID is polled", 800, true, true, 24000,
         [](TcpAdapter& a) { a.freeze(); }},
        // Both proofs silent (the protocol's description, cheaper, may go
        // alone and the identity never): measured 13.5 s alone, over 27 s on
        // a busy two-core machine.
        {"the proofs silent while idle", 0, false, true, 60000,
         [](TcpAdapter& a) {
             a.silence("ATI");
             a.silence("ATDP");
         }},
        // The keep-alive that gets nothing counts as a silent proof, and a
        // proof follows it at once (at most 15 s, held in virtual time): one
        // keep-alive goes out, where keep-alives every 5 s would wait out
        // their own time-outs first (some 28 s, five of them).
        {"the adapter frozen while idle", 0, false, true, 30000, [](TcpAdapter& a) { a.freeze(); }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcpAdapter adapter({40, 40, 1, false, 1});
        if (row.syncMs > 0)
            adapter.answerTime("ATI", row.syncMs, row.syncMs);
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        // A read starts the dispatcher's worker, whose idle passes send the
        // keep-alive (with no read at all, nothing goes out).
        if (row.polled)
            Poll(host, adapter, false, 500);
        else
            ASSERT_TRUE(host.read(RPM).ok);
        row.silence(adapter);
        const std::size_t mark = adapter.commands().size();
        const Clock::time_point silenced = Clock::now();
        Polled polled;
        Polled last; // the reads of the window's last 5 s
        bool lost = false;
        for (int n = 0; MsSince(silenced) < row.lostWithinMs; ++n) {
            if ((lost = host.lost()))
                break;
            if (!row.polled) {
                // The library works on its own: its state is looked at often.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const Read read = host.read(RPM);
            polled.add(read, n, adapter);
            if (MsSince(silenced) >= row.lostWithinMs - 5000)
                last.add(read, n, adapter);
        }
        lost = lost || host.lost();
        polled.ms = MsSince(silenced);
        Report(row.name, polled, lost ? "lost after " + std::to_string(polled.ms) + " ms" : std::string("not lost"));
        if (row.keepAlivesAtMost >= 0) {
            const auto commands = adapter.commands();
            EXPECT_LE(
                std::count(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), std::string("0100")),
                row.keepAlivesAtMost)
                << adapter.dialogue();
        }
        if (row.mustBeLost) {
            EXPECT_TRUE(lost) << host.log() << adapter.dialogue();
        } else if (!lost) {
            // The reads went on.
            EXPECT_GT(last.reads, 0);
            EXPECT_EQ(last.failed, 0) << last.notes;
        }
        EXPECT_EQ(polled.wrong, 0) << polled.notes;
    }
}

// An adapter that accepts the connection and answers nothing (a dead
// adapter behind a live Wi-Fi bridge): the connection fails, and soon,
// with the adapter's settings restored first (ATD) or not. The library
// gives such an adapter 3.5 s, 7 s when it restores the settings as well
// (measured: 3.50 s and 7.00 s; the exact limits are held in virtual
// time). The bounds keep twice that and a little, and still catch an
// adapter waited for 8.5 s (18.5 s with the restore).
TEST(LinkInRealTime, ADeadAdapterFailsTheConnectSoon)
{
    struct Row {
        bool restore;
        uint32_t withinMs;
    };
    for (const Row& row : {Row{false, 7500}, Row{true, 15000}}) {
        const std::string name = std::string("a dead adapter at connect, ") + (row.restore ? "" : "not ") + "restored";
        SCOPED_TRACE(name);
        TcpAdapter adapter({40, 40, 1, false, 1});
        adapter.freeze();
        Host host(adapter);
        const bool connected = host.connect(row.restore);
        Report(name, std::string(connected ? "connected" : "failed") + " in " + std::to_string(host.connectMs()) +
                         " ms, " + std::to_string(adapter.commands().size()) + " commands written");
        EXPECT_FALSE(connected);
        EXPECT_LE(host.connectMs(), row.withinMs) << host.log();
    }
}

// A bridge that puts a line end before the identity ("\rELM327 v1.5"), from
// the connect on or from the middle of a session on, while one PID is
// polled long enough for periodic proofs: the identity is the identity. The
// adapter connects, no read fails or shows another request's value, and
// the link is not given up.
TEST(LinkInRealTime, AnIdentityAfterALineEndIsTheIdentity)
{
    // Longer than the periodic proofs' spacing can be (4.5 s with their cost).
    const uint32_t forMs = Length(6000, 20000);
    for (bool fromConnect : {true, false}) {
        const std::string name =
            std::string("the identity after a line end, ") + (fromConnect ? "from the connect on" : "from 1 s in");
        SCOPED_TRACE(name);
        TcpAdapter adapter({40, 40, 1, false, 1});
        const auto lineEndFirst = [&adapter] { adapter.answerAlways("ATI", "\rELM327 v1.5"); };
        if (fromConnect)
            lineEndFirst();
        Host host(adapter);
        const bool connected = host.connect();
        EXPECT_TRUE(connected) << host.log();
        if (!connected)
            continue;
        const Polled polled = Poll(host, adapter, false, forMs, fromConnect ? forMs : 1000, lineEndFirst);
        const bool lost = host.lost();
        Report(name, polled, lost ? "lost" : "not lost");
        EXPECT_EQ(polled.failed, 0) << polled.notes << host.log();
        EXPECT_EQ(polled.wrong, 0) << polled.notes << host.log();
        EXPECT_FALSE(lost) << host.log();
        // The periodic proofs came (4.5 s apart at most).
        EXPECT_GE(polled.syncCommands, 1);
    }
}

// What proving one PID in step costs: one PID polled back to back against
// the engine speed and the vehicle speed in turn (told apart by content,
// never proven) on the same kind of adapter, whose engine speed and vehicle
// speed take 100 ms, and whose sync commands (the identity, the protocol's
// description) take 100, 250 or 1600 ms, at set-up as well. The proofs are
// spaced by their own cost (40 times the identity's time, a second at
// least), and a slow proof fails no read. (The other set-up commands are answered sooner, which only shortens
// the connect.) The budget itself, one PID read at least 95 % as often as
// PIDs in turn, is measured over 30 s by the benchmark
// BM_ProofCostOnASlowAdapter, and here in the full-length run.
TEST(LinkInRealTime, ProofsOfOnePidAreSpacedByTheirCost)
{
    struct Row {
        uint32_t syncMs;
        uint32_t onePidMs; // CI's time for one PID
        int proofsAtMost;  // in CI's time
    };
    // With an identity of 100 ms, one PID for 3.5 s: a proof spaced 4 s
    // apart comes once in it at most (measured: 1), where one a second comes
    // three or four times. The slower identities are spaced 10 s and 64 s
    // apart: none comes in CI's 2 s (measured: 0). PIDs in turn cost no
    // proof: their rate is known in a second.
    const uint32_t inTurnMs = Length(1000, 30000);
    for (const Row& row : {Row{100, 3500, 2}, Row{250, 2000, 1}, Row{1600, 2000, 1}}) {
        const uint32_t syncMs = row.syncMs;
        const uint32_t oneMs = Length(row.onePidMs, 30000);
        const std::string name = "ATI and ATDP " + std::to_string(syncMs) + " ms, reads 100 ms";
        SCOPED_TRACE(name);
        TcpAdapter adapter({40, 40, 1, false, 1});
        adapter.answerTime("ATI", syncMs, syncMs);
        adapter.answerTime("ATDP", syncMs, syncMs);
        adapter.answerTime("010C", 100, 100);
        adapter.answerTime("010D", 100, 100);
        Host host(adapter);
        const bool connected = host.connect();
        EXPECT_TRUE(connected);
        if (!connected) {
            Report(name, "not connected in " + std::to_string(host.connectMs()) + " ms");
            continue;
        }
        const Polled one = Poll(host, adapter, false, oneMs);
        const Polled inTurn = Poll(host, adapter, true, inTurnMs);
        const double oneRate = one.reads * 1000.0 / one.ms;
        const double turnRate = inTurn.reads * 1000.0 / inTurn.ms;
        char rates[96];
        std::snprintf(rates, sizeof(rates), "%.2f reads/s against %.2f in turn (%.1f %%)", oneRate, turnRate,
                      100.0 * oneRate / turnRate);
        Report(name + ", one PID", one, rates);
        Report(name + ", PIDs in turn", inTurn);
        if (FullLength()) {
            EXPECT_GE(oneRate, 0.95 * turnRate) << rates;
        } else {
            EXPECT_LE(one.syncCommands, row.proofsAtMost) << rates;
        }
        EXPECT_EQ(one.failed, 0) << one.notes;
        EXPECT_EQ(inTurn.failed, 0) << inTurn.notes;
        EXPECT_EQ(one.wrong + inTurn.wrong, 0) << one.notes << inTurn.notes;
    }
}

// The adapter restarts in place of its answer to the sync command while one
// PID is polled (the periodic proof comes within about a second): its banner
// names the adapter as the identity does, but it is back at its defaults
// (echo on, headers off). The banner comes at once, or 1.6 s later (an
// adapter that takes longer to come back than the sync command's usual
// wait). At most the read the restart struck fails (none when the banner
// comes at once), none shows another request's value, and the reads after
// it are read.
TEST(LinkInRealTime, ARestartInPlaceOfTheProofCostsAtMostOneRead)
{
    for (uint32_t restartMs : {0u, 1600u}) {
        const std::string name =
            "a restart in place of the proof, its banner " + std::to_string(restartMs) + " ms later";
        SCOPED_TRACE(name);
        TcpAdapter adapter({60, 60, 1, false, 1});
        // The protocol's description, the other proof, is dear: the
        // identity goes alone as the periodic proof, 4.5 s apart at most
        // whatever it costs.
        adapter.answerTime("ATDP", 400, 400);
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        ASSERT_TRUE(host.read(RPM).ok);
        adapter.restartOnNextSync(restartMs);
        const Polled polled = Poll(host, adapter, false, 5000 + restartMs);
        Polled after;
        for (int n = 0; n < 5; ++n)
            after.add(host.read(RPM), n, adapter);
        Report(name, polled,
               "restarts " + std::to_string(adapter.restarts()) + ", then " +
                   std::to_string(after.reads - after.failed) + " of " + std::to_string(after.reads) + " read");
        EXPECT_EQ(adapter.restarts(), 1);
        // A restart in place of the proof's answer strikes no read: the
        // answer before it was the read's own. One that takes longer than
        // the proof's wait fails the read whose proof it left unanswered.
        EXPECT_LE(polled.failed, restartMs == 0 ? 0 : 1) << polled.notes << host.log() << adapter.dialogue();
        EXPECT_EQ(polled.wrong, 0) << polled.notes;
        EXPECT_EQ(after.failed, 0) << after.notes;
        EXPECT_EQ(after.wrong, 0) << after.notes;
    }
}

// A connection logger handed to the pipe through the connection manager
// removes itself, through the manager, from its own callback: once that
// call has returned, the pipe calls it no more.
TEST(LinkInRealTime, ALoggerThatRemovesItselfIsCalledNoMore)
{
    // Removes itself as the fifth message comes in.
    class SelfRemovingLogger : public IConnectionLogger {
    public:
        void onDataSent(const std::vector<uint8_t>&) override { note(); }
        void onDataReceived(const std::vector<uint8_t>&) override
        {
            note();
            if (++received == 5) {
                manager->removeLogger(this);
                removed.store(true);
            }
        }
        IConnectionManager* manager = nullptr;
        std::atomic<int> received{0};
        std::atomic<bool> removed{false};
        std::atomic<int> callsAfter{0};

    private:
        void note()
        {
            if (removed.load())
                ++callsAfter;
        }
    };

    // The logger outlives the host: a pipe that kept it may still call it
    // until the host is gone.
    SelfRemovingLogger logger;
    TcpAdapter adapter({40, 40, 1, false, 1});
    Host host(adapter);
    logger.manager = &host.manager();
    host.manager().addLogger(&logger);
    host.manager().attachLoggers(host.pipe());
    ASSERT_TRUE(host.connect());
    const Polled polled = Poll(host, adapter, false, 500);
    Report("a logger that removes itself", polled,
           std::to_string(logger.callsAfter.load()) + " calls after its removal");
    EXPECT_TRUE(logger.removed.load());
    EXPECT_EQ(logger.callsAfter.load(), 0);
}

// Closing while a read waits on an adapter that froze: the read's wait ends
// at once, and the answer it owes is waited for a second at most: the
// connection is closed soon. Measured: 1.27 s (the read's last slice, then
// that second); the bound keeps twice that. It catches a close that waits
// out a command's answer on the frozen adapter (3.5 s), not one that waits
// the owed answer's whole grace (1.5 s) instead of a second: the exact
// bound is held in virtual time
// (OneCommandInFlight.ALateFrameAnswerIsAFrameOrAFailureNeverNoFrame).
TEST(LinkInRealTime, ClosingDuringAReadOnAFrozenAdapterIsQuick)
{
    TcpAdapter adapter({40, 40, 1, false, 1});
    Host host(adapter);
    ASSERT_TRUE(host.connect());
    ASSERT_TRUE(host.read(RPM).ok);
    adapter.freeze();
    const std::size_t written = adapter.commands().size();
    std::thread reader([&] { host.read(RPM); });
    // The read's request is at the adapter: the read waits for its answer.
    ASSERT_TRUE(adapter.awaitCommands(written + 1, 2000));
    const Clock::time_point start = Clock::now();
    host.close();
    const uint32_t closing = MsSince(start);
    reader.join();
    Report("closing during a read on a frozen adapter", std::to_string(closing) + " ms");
    EXPECT_LE(closing, 2700u);
}
