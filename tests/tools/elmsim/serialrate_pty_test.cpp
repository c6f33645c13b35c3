// The pseudo-terminal front end models the serial rate: the speed a client
// sets on the terminal must match the adapter's rate, or both directions
// arrive garbled; ATBRD moves the adapter to a rate the client follows.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "servers.h"

using namespace elmsim;

namespace {

class Terminal {
public:
    explicit Terminal(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~Terminal() { ::close(m_fd); }

    speed_t speed() const
    {
        termios t{};
        ::tcgetattr(m_fd, &t);
        return ::cfgetospeed(&t);
    }
    void setSpeed(speed_t speed)
    {
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfsetspeed(&t, speed);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    void send(const std::string& text) { ASSERT_EQ(::write(m_fd, text.data(), text.size()), ssize_t(text.size())); }
    // What arrives until `end` is seen or the wait runs out.
    std::string receive(const std::string& end, int waitMs)
    {
        std::string data;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (data.find(end) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
            if (count <= 0)
                break;
            data.append(buffer, static_cast<size_t>(count));
        }
        return data;
    }

private:
    int m_fd;
};

} // namespace

TEST(ElmsimPtyRate, TrafficPassesOnlyAtTheAdaptersRate)
{
    PtyServer server(Scenario::load("petrol_can"));
    server.start();
    Terminal host(server.path());
    EXPECT_EQ(host.speed(), B38400); // the terminal starts at the adapter's rate

    host.setSpeed(B9600);
    host.send("ATI\r");
    const std::string garbled = host.receive(">", 300);
    EXPECT_EQ(garbled.find("ELM327"), std::string::npos);
    EXPECT_EQ(garbled.find('>'), std::string::npos);
    EXPECT_EQ(garbled.find('\r'), std::string::npos);

    // At the adapter's rate the (garbled) line gets "?", then ATI its answer.
    host.setSpeed(B38400);
    host.send("\r");
    EXPECT_NE(host.receive(">", 2000).find("?"), std::string::npos);
    host.send("ATE0\r");
    host.receive(">", 2000);
    host.send("ATI\r");
    EXPECT_EQ(host.receive(">", 2000), "ELM327 v1.5\r\r>");

    // ATBRD: the identity at the new rate once the client follows, kept when
    // the client confirms with a CR in the window.
    host.send("ATBRT28\r");
    EXPECT_EQ(host.receive(">", 2000), "OK\r\r>");
    host.send("ATBRD23\r");
    EXPECT_EQ(host.receive("\r", 2000), "OK\r");
    host.setSpeed(B115200);
    EXPECT_EQ(host.receive("\r", 2000), "ELM327 v1.5\r");
    host.send("\r");
    EXPECT_EQ(host.receive(">", 2000), "OK\r\r>");
    EXPECT_EQ(server.engine().baudRate(), 115200);
    host.send("ATI\r");
    EXPECT_EQ(host.receive(">", 2000), "ELM327 v1.5\r\r>");
}
