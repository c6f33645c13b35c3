// The adapter link in real time: the library's facade over its byte pipe
// (obd::DataBridge) and two pump threads, over a TCP socket on 127.0.0.1, to
// a scripted adapter that queues commands (tcpadapter.h). What virtual time
// could not show: one extra message on the way (an answer sent twice, a
// stray prompt) leaves the link one answer behind for at most a second of
// reads; unasked frames that name another PID do not fail the read still
// waiting for its own answer; AT commands and OBD requests on a jittery
// adapter cost no needless sync command.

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
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "tcpadapter.h"

using namespace obd;
using realtime::Clock;
using realtime::MsSince;
using realtime::TcpAdapter;

namespace {

constexpr uint8_t RPM = ParameterIdentifier::PID_ENGINE_RPM;
constexpr uint8_t SPEED = ParameterIdentifier::PID_VEHICLE_SPEED;

struct Read {
    bool ok = false;
    int shows = -1;
    int own = -1;
    Clock::time_point start;
};

// The host: the byte pipe, a thread that pumps what the socket brings into
// it and one that pumps what the library writes out to the socket, and the
// library's facade over it.
class Host {
public:
    explicit Host(TcpAdapter& adapter)
        : m_adapter(adapter)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(adapter.port());
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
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
        m_facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        m_connection = ConnectionServiceBuilder::create(m_facade);
        m_sensors = SensorServiceBuilder::create(m_facade, m_connection);
    }
    ~Host()
    {
        close();
        m_stop.store(true);
        m_pipe->invalidate();
        ::shutdown(m_socket, SHUT_RDWR);
        m_in.join();
        m_out.join();
        ::close(m_socket);
    }

    bool connect()
    {
        return m_connected && m_facade->connectionManager()->openConnection(m_pipe, DLP_AUTOMATIC, false);
    }

    Read read(uint8_t pid)
    {
        Read read;
        read.start = Clock::now();
        const std::size_t before = m_adapter.commands().size();
        const auto values = m_sensors->fetchValues(static_cast<ParameterIdentifier::Id>(pid));
        read.ok = values.size() == 1 && values[0]->value && !values[0]->value->value.empty();
        if (read.ok)
            read.shows = TcpAdapter::countOf(pid, std::stod(values[0]->value->value));
        const std::string command = pid == RPM ? "010C" : "010D";
        const auto commands = m_adapter.commands();
        for (std::size_t n = commands.size(); n > before; --n) {
            if (commands[n - 1] == command) {
                read.own = m_adapter.countOfCommand(n - 1);
                break;
            }
        }
        return read;
    }

    void close() { m_facade->connectionManager()->closeConnection(); }

    float batteryVoltage() { return m_facade->connectionManager()->proxy()->batteryVoltage(); }

private:
    TcpAdapter& m_adapter;
    obd::test::LogCapture m_log;
    std::shared_ptr<DataBridge> m_pipe = std::make_shared<DataBridge>();
    int m_socket = -1;
    bool m_connected = false;
    std::atomic<bool> m_stop{false};
    std::thread m_in;
    std::thread m_out;
    std::shared_ptr<IObdTorvane> m_facade;
    std::shared_ptr<IConnectionService> m_connection;
    std::shared_ptr<ISensorService> m_sensors;
};

struct Polled {
    int reads = 0;
    int failed = 0;
    int wrong = 0;        // showed another request's answer
    int wrongLate = 0;    // of them, those that began more than 1 s after the fault
    int syncCommands = 0; // ATI written while polling
    std::string notes;
};

// Reads `pid` back to back (or RPM and speed in turn) for `forMs`; `fault`
// runs once, after `faultAtMs`.
template <typename Fault>
Polled Poll(Host& host, TcpAdapter& adapter, bool inTurn, uint32_t forMs, uint32_t faultAtMs, Fault fault)
{
    Polled polled;
    const std::size_t mark = adapter.commands().size();
    const Clock::time_point start = Clock::now();
    bool faulted = false;
    for (int n = 0; MsSince(start) < forMs; ++n) {
        if (!faulted && MsSince(start) >= faultAtMs) {
            fault();
            faulted = true;
        }
        const Read read = host.read(inTurn && n % 2 == 1 ? SPEED : RPM);
        ++polled.reads;
        if (!read.ok) {
            ++polled.failed;
            continue;
        }
        if (read.shows == read.own)
            continue;
        ++polled.wrong;
        const Clock::time_point faultAt = adapter.faultWrittenAt();
        const bool late = faultAt == Clock::time_point{} || read.start > faultAt + std::chrono::seconds(1);
        if (late)
            ++polled.wrongLate;
        polled.notes += "read " + std::to_string(n) + " showed " + std::to_string(read.shows) + ", its own " +
                        std::to_string(read.own) + (late ? " (more than 1 s after the fault)" : "") + "\n";
    }
    const auto commands = adapter.commands();
    polled.syncCommands = static_cast<int>(
        std::count(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), std::string("ATI")));
    return polled;
}

// With LINK_REPORT set, a line of counts per row (for comparisons between
// builds).
void Report(const std::string& row, const Polled& polled)
{
    if (std::getenv("LINK_REPORT") == nullptr)
        return;
    std::printf("%s: %d reads, %d failed, %d wrong (%d more than 1 s after the fault), %d sync commands\n", row.c_str(),
                polled.reads, polled.failed, polled.wrong, polled.wrongLate, polled.syncCommands);
}

} // namespace

// One PID polled back to back; one answer sent twice, or a bare prompt into
// a request. Over a queueing adapter answering in 40 to 100 ms, with Nagle's
// algorithm holding small writes and without: at most a second of reads
// after the fault shows another request's answer, and every read after that
// its own. (An adapter answering in 1 ms is in the virtual-time table: over
// this socket its extra message never outlasted the drain before a write.)
TEST(LinkInRealTime, AnExtraMessageLeavesTheLinkBehindForAtMostASecond)
{
    struct Row {
        const char* name;
        uint32_t answerMs;
        bool nagle;
        std::function<void(TcpAdapter&)> fault;
    };
    const Row rows[] = {
        {"40 ms, a bare prompt 20 ms into a request", 40, false,
         [](TcpAdapter& a) { a.strayIntoNextRequest(20, "\r\r>"); }},
        {"60 ms, a copy 100 ms later", 60, false, [](TcpAdapter& a) { a.copyNextAnswer(100); }},
        {"60 ms, Nagle, a copy 500 ms later", 60, true, [](TcpAdapter& a) { a.copyNextAnswer(500); }},
        {"100 ms, a copy 250 ms later", 100, false, [](TcpAdapter& a) { a.copyNextAnswer(250); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcpAdapter adapter({row.answerMs, row.answerMs, 1, row.nagle, 1});
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        const Polled polled = Poll(host, adapter, false, 3000, 800, [&] { row.fault(adapter); });
        Report(row.name, polled);
        EXPECT_NE(adapter.faultWrittenAt(), Clock::time_point{});
        EXPECT_EQ(polled.wrongLate, 0) << polled.notes;
        EXPECT_LE(polled.failed, 3) << polled.notes;
        // The proof costs one sync answer a second at most.
        EXPECT_LE(polled.syncCommands, 4) << polled.notes;
    }
}

// Unasked frames that name another PID, one every 1, 50 or 200 ms, while
// one PID is polled: no read shows a wrong value, and from one every 50 ms
// on at least 95 % of reads succeed.
TEST(LinkInRealTime, UnaskedFramesOfAnotherPidLeaveTheReadsTheirAnswers)
{
    struct Row {
        uint32_t periodMs;
        bool nagle;
    };
    for (const Row& row : {Row{1, false}, Row{50, true}, Row{200, false}}) {
        SCOPED_TRACE(std::to_string(row.periodMs) + " ms" + (row.nagle ? ", Nagle" : ""));
        TcpAdapter adapter({40, 40, 1, row.nagle, 1});
        Host host(adapter);
        ASSERT_TRUE(host.connect());
        adapter.unaskedEvery(row.periodMs, "7E8 03 41 0D 55\r\r>", 2500);
        const Polled polled = Poll(host, adapter, false, 2500, 0, [] {});
        Report("unasked every " + std::to_string(row.periodMs) + " ms" + (row.nagle ? ", Nagle" : ""), polled);
        EXPECT_EQ(polled.wrong, 0) << polled.notes;
        if (row.periodMs >= 50) {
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
    int reads = 0;
    int failed = 0;
    int wrong = 0;
    uint32_t lastVoltage = 0;
    while (MsSince(start) < 4000) {
        if (MsSince(start) - lastVoltage >= 1000) {
            EXPECT_GT(host.batteryVoltage(), 0.0f);
            lastVoltage = MsSince(start);
        }
        const Read read = host.read(reads % 2 == 0 ? RPM : SPEED);
        ++reads;
        failed += read.ok ? 0 : 1;
        wrong += read.ok && read.shows != read.own ? 1 : 0;
    }
    const auto commands = adapter.commands();
    const auto syncs =
        std::count(commands.begin() + static_cast<std::ptrdiff_t>(mark), commands.end(), std::string("ATI"));
    Polled polled;
    polled.reads = reads;
    polled.failed = failed;
    polled.wrong = wrong;
    polled.syncCommands = static_cast<int>(syncs);
    Report("jittery 20-200 ms, ATRV every second", polled);
    EXPECT_EQ(syncs, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 20);
}

// Closing while a read waits on an adapter that froze: the read's wait ends
// at once, the answer it owes is waited for a second at most, and the
// connection is closed within 1.6 s.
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
    if (std::getenv("LINK_REPORT") != nullptr)
        std::printf("closing during a read on a frozen adapter: %u ms\n", closing);
    EXPECT_LE(closing, 1600u);
}
