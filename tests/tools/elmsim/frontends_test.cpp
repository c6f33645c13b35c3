// The front ends: every shipped scenario in-process, over TCP and over a
// pseudo-terminal, and the serial baud-rate handshake.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "obd/link/databridge.h"
#include "servers.h"
#include "simulator.h"

using namespace elmsim;

namespace {

std::vector<std::string> shippedScenarios()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Scenario::directory())) {
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    }
    // A directory iterator gives no fixed order; sorting keeps the order of the runs the same
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

// A host on a file descriptor: writes a command, reads up to the prompt.
class FdHost {
public:
    // Takes ownership of an open descriptor: the destructor closes it, so the caller must neither
    // close it nor give it to a second host.
    explicit FdHost(int fd)
        : m_fd(fd)
    {
    }
    ~FdHost() { ::close(m_fd); }
    // Returns what was read once a prompt is in it. After five seconds, or when the other side
    // ends, it returns the partial text, so that the caller's comparison fails and shows what
    // came.
    std::string ask(const std::string& command)
    {
        std::string line = command + "\r";
        EXPECT_EQ(::write(m_fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (answer.find('>') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            // Waiting at most 100 ms lets the loop look at the deadline again; a timeout and a
            // poll error both just go round once more.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<size_t>(n));
        }
        return answer;
    }

private:
    int m_fd;
};

// Returns a connected descriptor that the caller owns, or -1 when the connection fails; the check
// after stop() relies on that -1.
int connectTcp(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openPty(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        // Raw mode is needed for the adapter's texts to pass unchanged: a terminal in its usual
        // line mode turns CR into NL, holds a prompt back until a line end follows and echoes the
        // answers to the simulator as if typed.
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// The first words every scenario must answer: identity and the first request.
template <typename Ask>
void expectCarAnswers(const std::string& name, Ask ask)
{
    SCOPED_TRACE(name);
    EXPECT_NE(ask("ATZ").find("ELM327"), std::string::npos);
    EXPECT_EQ(ask("ATE0"), "ATE0\rOK\r\r>");
    EXPECT_EQ(ask("ATH1"), "OK\r\r>");
    const std::string first = ask("0100");
    EXPECT_EQ(first.rfind("SEARCHING...\r", 0), 0u) << first;
    EXPECT_EQ(first.find("NO DATA"), std::string::npos) << first;
    EXPECT_EQ(first.find("UNABLE"), std::string::npos) << first;
    EXPECT_NE(ask("0902").find("49 02"), std::string::npos);
}

class FrontendPipe {
public:
    explicit FrontendPipe(Simulator& sim)
        : bridge(std::make_shared<obd::DataBridge>())
    {
        bridge->setDelimiter('>');
        sim.attach(bridge);
    }
    void send(const std::string& text) { bridge->send(std::vector<uint8_t>(text.begin(), text.end())); }
    std::string next(long timeoutMs = 2000)
    {
        std::vector<uint8_t> out;
        return bridge->receive(out, timeoutMs) ? std::string(out.begin(), out.end()) : std::string("<none>");
    }
    std::shared_ptr<obd::DataBridge> bridge;
};

} // namespace

TEST(ElmsimFrontEnds, EveryScenarioInProcess)
{
    const std::vector<std::string> names = shippedScenarios();
    // Without this an empty directory would let the loops over all scenarios pass with nothing
    // run.
    ASSERT_GE(names.size(), 7u);
    for (const std::string& name : names) {
        Simulator sim(Scenario::load(name));
        FrontendPipe pipe(sim);
        expectCarAnswers(name, [&](const std::string& c) {
            pipe.send(c + "\r");
            // The bridge cuts at the prompt and drops it; putting it back lets the same expected
            // texts serve the descriptor hosts.
            return pipe.next() + ">";
        });
    }
}

TEST(ElmsimFrontEnds, EveryScenarioOverTcp)
{
    for (const std::string& name : shippedScenarios()) {
        TcpServer server(Scenario::load(name));
        server.start(0);
        ASSERT_NE(server.port(), 0);
        FdHost host(connectTcp(server.port()));
        expectCarAnswers(name, [&](const std::string& c) { return host.ask(c); });
    }
}

TEST(ElmsimFrontEnds, TcpAdapterKeepsItsStateForTheNextClient)
{
    TcpServer server(Scenario::load("petrol_can"));
    server.start(0);
    {
        FdHost host(connectTcp(server.port()));
        EXPECT_EQ(host.ask("ATE0"), "ATE0\rOK\r\r>");
    }
    // No echo in front of the identity shows that ATE0 from the first client still holds.
    FdHost again(connectTcp(server.port()));
    EXPECT_EQ(again.ask("ATI"), "ELM327 v1.5\r\r>");
    server.stop();
    EXPECT_EQ(connectTcp(server.port()), -1);
}

TEST(ElmsimFrontEnds, EveryScenarioOverAPseudoTerminal)
{
    for (const std::string& name : shippedScenarios()) {
        PtyServer server(Scenario::load(name));
        server.start();
        ASSERT_EQ(server.path().rfind("/dev/", 0), 0u);
        int fd = openPty(server.path());
        ASSERT_GE(fd, 0);
        FdHost host(fd);
        expectCarAnswers(name, [&](const std::string& c) { return host.ask(c); });
    }
}

// ATBRD: "OK" without prompt, the identity at the new rate after the
// window, and the new rate kept only when the host answers with a CR in time.
TEST(ElmsimFrontEnds, BaudRateHandshake)
{
    // The rows differ in whether the host switches its own rate after the first OK and whether it
    // sends the CR; only both together keep the new rate.
    struct Row {
        const char* name;
        bool hostFollows;
        bool hostConfirms;
        int rateAfter;
    };
    const Row rows[] = {
        {"confirmed", true, true, 115200},
        {"host silent", true, false, 38400},
        {"host stays at the old rate", false, true, 38400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Simulator sim(Scenario::load("petrol_can"));
        sim.setHostBaudRate(38400);
        FrontendPipe pipe(sim);
        pipe.send("ATE0\r");
        pipe.next();
        pipe.send("ATBRT28\r"); // a window of 200 ms
        EXPECT_EQ(pipe.next(), "OK\r\r");

        // The next OK has no prompt behind it, so messages must now be cut at CR or the wait would
        // time out.
        pipe.bridge->setDelimiter('\r');
        // Hexadecimal 23 is 35, and 4000 / 35 gives about 114 kbit/s, which stands for the
        // standard rate 115200.
        pipe.send("ATBRD23\r");
        EXPECT_EQ(pipe.next(), "OK");
        if (!row.hostFollows && row.hostConfirms)
            pipe.send("\r"); // at the old rate: never seen as a CR
        if (row.hostFollows)
            sim.setHostBaudRate(115200);
        const std::string id = pipe.next(1000);
        if (row.hostFollows)
            EXPECT_EQ(id, "ELM327 v1.5");
        else
            EXPECT_NE(id, "ELM327 v1.5"); // garbled
        if (row.hostFollows && row.hostConfirms)
            pipe.send("\r");
        if (row.rateAfter == 115200) {
            EXPECT_EQ(pipe.next(), "OK");
            // The confirmed command ends with OK, CR, CR and a prompt: cut at CR that is "OK", an
            // empty message and a prompt left waiting in the bridge.
            EXPECT_EQ(pipe.next(), "");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the window closes
        }
        EXPECT_EQ(sim.adapterBaudRate(), row.rateAfter);

        // The adapter talks at the rate it ended with (after whatever was
        // left of the handshake).
        sim.setHostBaudRate(row.rateAfter);
        pipe.bridge->setDelimiter('>');
        pipe.send("ATI\r");
        std::string answer;
        // The first messages may be leftovers, such as the prompt after the confirming OK, so up
        // to three are read until one holds the identity.
        for (int i = 0; i < 3 && answer.find("ELM327 v1.5\r\r") == std::string::npos; ++i)
            answer = pipe.next();
        // Only the last 13 characters count, the 11 of the identity and two CRs, since leftovers
        // can stand before them.
        EXPECT_TRUE(answer.size() >= 13 && answer.compare(answer.size() - 13, 13, "ELM327 v1.5\r\r") == 0) << answer;
    }
}
