/*
 * Exercises TcpBus over real loopback sockets, checking result codes, error texts, byte streams
 * and timing bounds. Some tests go through open() and close(), where received bytes end up in a
 * FakeBridge; others use TestTcpBus to call connect, read, write and disconnect one at a time on a
 * thread the test controls. A Listener usually plays the remote end and hands the accepted socket
 * to the test, which then sends, stays idle, shuts down or resets. Its port is known only once it
 * has been built, so it comes before the bus in each of those tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fakebridge.h"
#include "recordingsettings.h"
#include "scriptedbus.h"
#include "servers.h"
#include "transport/posix/systemerrortext.h"
#include "transport/posix/tcpbus.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The bus with its transport steps open to the test.
class TestTcpBus : public TcpBus {
public:
    using TcpBus::connect;
    using TcpBus::disconnect;
    using TcpBus::TcpBus;
};

// A listening socket on 127.0.0.1 with an ephemeral port that the test
// drives by hand.
class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        // The port in the address stays 0, so the kernel picks a free one at bind, and getsockname
        // below is the way to learn which. The checks are EXPECT because gtest's fatal ASSERT
        // cannot be used in a constructor.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, backlog), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        for (int fd : m_clients)
            ::close(fd);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    uint16_t port() const { return m_port; }
    // The next client, or -1 after 2 s.
    int accept()
    {
        // The poll bounds the wait: accept4 on this blocking socket would otherwise hang the whole
        // test run if the bus never connected.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return -1;
        int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            m_clients.push_back(fd);
        return fd;
    }
    void closeListener()
    {
        ::close(m_fd);
        // The destructor skips a negative descriptor. Without this it would close the old number
        // again, which may by then belong to another socket.
        m_fd = -1;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<int> m_clients;
};

// A port on which nothing listens.
uint16_t closedPort()
{
    // The number is read while the socket still exists; the destructor then gives the port up on
    // return, so a later connect to it is refused.
    Listener listener;
    uint16_t port = listener.port();
    return port;
}

// A client socket connecting without blocking (fills an accept queue).
int connectNonBlocking(uint16_t port)
{
    // With SOCK_NONBLOCK the connect below returns at once even when the handshake cannot finish,
    // so its result is ignored. The caller closes the descriptor.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

std::vector<uint8_t> tcpBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

class TcpBusTest : public testing::Test {
protected:
    LogCapture log;
    FakeBridge bridge;
    CountingObserver observer;
};

} // namespace

TEST_F(TcpBusTest, TalksToTheSimulatedAdapter)
{
    elmsim::TcpServer server(elmsim::Scenario::load("petrol_can"));
    // Port 0 leaves the choice to the system, so the server has to be started before its port can
    // be passed to the bus.
    server.start(0);
    TcpBus bus("127.0.0.1", server.port());
    EXPECT_TRUE(bus.needsAdapterReset());
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    EXPECT_EQ(bus.lastError(), "");
    bridge.queue("ATI\r");
    ASSERT_TRUE(bridge.waitForReceived(">", 5s));
    // The adapter echoes each command at first, which is why the sent ATI comes before the reply.
    // After ATE0 the next reply follows the prompt directly, as the last wait below expects.
    EXPECT_EQ(bridge.received(), "ATI\rELM327 v1.5\r\r>");
    bridge.queue("ATE0\r");
    ASSERT_TRUE(bridge.waitForReceived("OK\r\r>", 5s));
    bridge.queue("ATI\r");
    ASSERT_TRUE(bridge.waitForReceived("OK\r\r>ELM327 v1.5\r\r>", 5s));
    bus.close();
    EXPECT_EQ(observer.losses(), 0);
    EXPECT_EQ(log.count("connect"), 1);
    EXPECT_EQ(log.count("disconnect"), 1);
}

TEST_F(TcpBusTest, ReadsTheStreamInOrderInChunksOfAtMost256Bytes)
{
    Listener listener;
    TcpBus bus("127.0.0.1", listener.port());
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    std::string sent;
    for (int i = 0; i < 2000; ++i)
        sent.push_back(static_cast<char>('A' + i % 26));
    sent += "<END>";
    ASSERT_EQ(::send(peer, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
    ASSERT_TRUE(bridge.waitForReceived("<END>", 5s));
    bus.close();
    EXPECT_EQ(bridge.received(), sent);
    for (const auto& chunk : bridge.chunks())
        EXPECT_LE(chunk.size(), 256u);
    // 2000 letters plus the 5 of the end mark make 2005 bytes; at 256 a chunk that takes at least
    // 8 chunks (7 would hold only 1792).
    EXPECT_GE(bridge.chunks().size(), 8u);
}

TEST_F(TcpBusTest, ConnectFailuresGiveTheirResultAndText)
{
    struct Case {
        const char* name;
        std::string address;
        uint16_t port;
        int result;
        std::string error;
    };
    // Port 35000 is never reached in the last three cases: the text is not a numeric IPv4 address,
    // and "localhost" shows that names are not looked up either.
    const std::vector<Case> cases = {
        {"refused", "127.0.0.1", closedPort(), BUS_OPEN_REFUSED, "Connection refused (111)"},
        {"not an address", "not.an.ip", 35000, BUS_OPEN_FAILED, "Invalid argument (22)"},
        {"hostname", "localhost", 35000, BUS_OPEN_FAILED, "Invalid argument (22)"},
        {"broadcast-looking garbage", "255.255.255.256", 35000, BUS_OPEN_FAILED, "Invalid argument (22)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all the cases, so it is emptied to make the count of one "connect"
        // hold for each case alone.
        log.clear();
        TcpBus bus(c.address, c.port);
        EXPECT_EQ(bus.open(&bridge, &observer), c.result);
        EXPECT_EQ(bus.lastError(), c.error);
        EXPECT_EQ(log.count("connect"), 1);
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 0u);
        bus.close();
    }
}

TEST_F(TcpBusTest, APortAbove65535IsCutTo16Bits)
{
    Listener listener;
    // For a listener on port 40000 this gives 105536, and the cast takes it modulo 65536, back to
    // 40000. The accept below proves that the bus reached that port.
    const unsigned int stored = 65536u + listener.port();
    TcpBus bus("127.0.0.1", static_cast<uint16_t>(stored));
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    EXPECT_GE(listener.accept(), 0);
    bus.close();
}

TEST_F(TcpBusTest, LastErrorKeepsAnEarlierFailure)
{
    Listener listener;
    const uint16_t port = listener.port();
    listener.closeListener();
    TcpBus bus("127.0.0.1", port);
    EXPECT_EQ(bus.open(&bridge, &observer), BUS_OPEN_REFUSED);
    Listener again; // another port: the bus keeps its own
    (void)again;
    EXPECT_EQ(bus.lastError(), "Connection refused (111)");
}

TEST_F(TcpBusTest, ReadResults)
{
    Listener listener;
    TestTcpBus bus("127.0.0.1", listener.port());
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);

    // An idle peer: nothing within about 500 ms.
    std::vector<uint8_t> out;
    auto before = Clock::now();
    EXPECT_EQ(bus.read(out), BUS_READ_NOTHING);
    auto waited = Clock::now() - before;
    // The lower bound sits a little under the nominal wait to allow for timer rounding; the upper
    // one is wide so that a loaded machine still passes.
    EXPECT_GE(waited, 450ms);
    EXPECT_LT(waited, 2s);
    EXPECT_TRUE(out.empty());

    ASSERT_EQ(::send(peer, "41 00\r", 6, MSG_NOSIGNAL), 6);
    EXPECT_EQ(bus.read(out), BUS_READ_DATA);
    EXPECT_EQ(out, tcpBytes("41 00\r"));

    // The peer closes: end of stream.
    ::shutdown(peer, SHUT_RDWR);
    // Emptied so that the check below shows that this read added nothing, rather than finding the
    // bytes of the one before.
    out.clear();
    EXPECT_EQ(bus.read(out), BUS_READ_CLOSED);
    EXPECT_TRUE(out.empty());
    bus.disconnect();
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 0u);
}

TEST_F(TcpBusTest, APeerThatNeverReadsTimesTheWriteOut)
{
    Listener listener;
    TestTcpBus bus("127.0.0.1", listener.port());
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    ASSERT_GE(listener.accept(), 0);
    std::size_t written = 0;
    // An empty write succeeds at once with a count of 0.
    EXPECT_EQ(bus.write({}, written), BUS_WRITE_OK);
    EXPECT_EQ(written, 0u);
    // 24 << 20 is 25165824 bytes, meant to exceed what the send and receive buffers take together,
    // so the write stops partway and reports how much went out.
    const std::vector<uint8_t> big(24 << 20, 'x');
    auto before = Clock::now();
    EXPECT_EQ(bus.write(big, written), BUS_WRITE_TIMEOUT);
    EXPECT_LT(Clock::now() - before, 5s);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    // The buffers are full: the next write gives up after about 250 ms.
    before = Clock::now();
    EXPECT_EQ(bus.write(tcpBytes("0100\r"), written), BUS_WRITE_TIMEOUT);
    auto waited = Clock::now() - before;
    EXPECT_GE(waited, 240ms);
    EXPECT_LT(waited, 1s);
    // The count held the first write's bytes until now, so 0 shows that a write sets it afresh
    // even when it times out.
    EXPECT_EQ(written, 0u);
    bus.disconnect();
}

TEST_F(TcpBusTest, APeerResetDuringWritesIsAnErrorAndNoSignal)
{
    Listener listener;
    TestTcpBus bus("127.0.0.1", listener.port());
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    // Linger switched on with a time of 0 makes close drop the connection with a reset instead of
    // the normal end of stream.
    linger reset{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer); // sends a reset
    int result = BUS_WRITE_OK;
    std::size_t written = 0;
    // A write may still succeed until the reset has been processed, so small writes repeat for up
    // to 50 rounds of 10 ms, about half a second.
    for (int i = 0; i < 50 && result == BUS_WRITE_OK; ++i) {
        result = bus.write(tcpBytes("010C\r"), written);
        if (result == BUS_WRITE_OK)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(result, BUS_WRITE_ERROR);
    auto errors = log.texts(vantrel::LOG_LEVEL_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    // Which code appears depends on whether the write meets the pending reset or a socket already
    // marked broken. Getting here at all shows that no SIGPIPE ended the process.
    EXPECT_THAT(errors[0], testing::AnyOf("Failed to write: " + systemErrorText(EPIPE),
                                          "Failed to write: " + systemErrorText(ECONNRESET)));
    bus.disconnect();
}

TEST_F(TcpBusTest, CloseEndsAPendingConnectAtOnce)
{
    // A listener that never accepts, with its queue filled: further
    // connects stay pending.
    Listener listener(0);
    // On Linux a backlog of 0 still queues one finished connection, so four attempts are more than
    // enough to fill it.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i)
        fillers.push_back(connectNonBlocking(listener.port()));
    std::this_thread::sleep_for(50ms);

    TcpBus bus("127.0.0.1", listener.port());
    // open blocks while the connect is pending, so it runs on its own thread and leaves this one
    // free to call close.
    auto opened = std::async(std::launch::async, [&] { return bus.open(&bridge, &observer); });
    EXPECT_EQ(opened.wait_for(300ms), std::future_status::timeout); // pending
    auto before = Clock::now();
    bus.close();
    EXPECT_EQ(opened.wait_for(100ms), std::future_status::ready);
    EXPECT_LT(Clock::now() - before, 100ms);
    EXPECT_EQ(opened.get(), BUS_OPEN_FAILED);
    EXPECT_EQ(bus.lastError(), systemErrorText(ECANCELED));

    // The bound of a connect, shortened from 20 s.
    TcpBus bounded("127.0.0.1", listener.port());
    bounded.setConnectTimeoutMs(200);
    before = Clock::now();
    EXPECT_EQ(bounded.open(&bridge, &observer), BUS_OPEN_FAILED);
    auto waited = Clock::now() - before;
    // Both bounds matter: the connect must use its 200 ms, and must end long before the default 20
    // s.
    EXPECT_GE(waited, 190ms);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(bounded.lastError(), "Connection timed out (110)");

    // Cancelled before its open began: the open that follows does not
    // connect at all, rather than run to the connect's 20 s bound.
    TcpBus cancelled("127.0.0.1", listener.port());
    cancelled.close();
    auto late = std::async(std::launch::async, [&] { return cancelled.open(&bridge, &observer); });
    // 10 s is half the connect's bound, so an open that did try to connect would still be waiting
    // here and fail the test.
    ASSERT_EQ(late.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(late.get(), BUS_OPEN_FAILED);
    for (int fd : fillers)
        ::close(fd);
}

namespace {

// Global because a signal handler is a plain function without context, and atomic because the
// handler runs on the reader thread while the test thread reads the count.
std::atomic<int> g_signals{0};

void countSignal(int)
{
    ++g_signals;
}

} // namespace

TEST_F(TcpBusTest, ASignalDuringAWaitChangesNoResult)
{
    struct sigaction action {};
    action.sa_handler = &countSignal; // no SA_RESTART: poll sees EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    // The former handler is saved here and put back at the end, as signal handlers belong to the
    // whole process and would leak into later tests.
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    Listener listener;
    TestTcpBus bus("127.0.0.1", listener.port());
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    ASSERT_GE(listener.accept(), 0);
    std::vector<uint8_t> out;
    std::atomic<bool> reading{false};
    pthread_t reader{};
    auto read = std::async(std::launch::async, [&] {
        reader = pthread_self();
        // Set after the thread id is stored: once the test thread sees true, the id is valid for
        // pthread_kill.
        reading = true;
        auto before = Clock::now();
        int result = bus.read(out);
        return std::make_pair(result, Clock::now() - before);
    });
    while (!reading)
        std::this_thread::yield();
    const int before = g_signals;
    // Five signals 50 ms apart take about 250 ms, so they land inside the read's wait of about 500
    // ms.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(50ms);
        ::pthread_kill(reader, SIGUSR1);
    }
    auto [result, waited] = read.get();
    // Only a rise is checked, not five, because a signal sent while the same one is still pending
    // is merged with it.
    EXPECT_GT(g_signals.load(), before);
    EXPECT_EQ(result, BUS_READ_NOTHING);
    // A read that gave up at the first interruption would return after about 50 ms and fail here.
    EXPECT_GE(waited, 450ms);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 0u);
    bus.disconnect();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(SystemErrorText, MessageAndCode)
{
    EXPECT_EQ(systemErrorText(ECONNREFUSED), "Connection refused (111)");
    EXPECT_EQ(systemErrorText(EINVAL), "Invalid argument (22)");
    // A code the system does not know still gives a text, with the number both in the message and
    // in the brackets.
    EXPECT_EQ(systemErrorText(-5), "Unknown error -5 (-5)");
}
