// The serial bus over a pseudo-terminal pair made by the test: the bus opens
// the terminal side, the test plays the adapter on the master side.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "fakebridge.h"
#include "recordingsettings.h"
#include "scriptedbus.h"
#include "transport/posix/serialbus.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The bus with its transport steps open to the test; configure finds the
// rate at once (the search has tests of its own).
class TestSerialBus : public SerialBus {
public:
    using SerialBus::connect;
    using SerialBus::disconnect;
    using SerialBus::SerialBus;

protected:
    // Sends nothing through the bridge, so the traffic the tests compare is just what they queued
    // themselves.
    bool configure(tvn::IDuplexBridge*) override { return true; }
};

std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A pseudo-terminal pair. The terminal side starts as a fresh terminal
// would be, but 7E2 at 9600 bit/s with XON/XOFF and hardware flow control,
// so that what the bus changes and restores shows.
class PtyPair {
public:
    PtyPair()
    {
        // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process,
        // where a hangup could reach it as a signal.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(m_master, 0);
        char name[128] = {};
        // Access and unlocking both have to be settled on the master before anyone can open the
        // terminal side.
        EXPECT_EQ(::grantpt(m_master), 0);
        EXPECT_EQ(::unlockpt(m_master), 0);
        EXPECT_EQ(::ptsname_r(m_master, name, sizeof name), 0);
        m_path = name;
        termios t = settings();
        // The size field must be cleared first: on Linux the bits of CS8 include those of CS7, so
        // adding CS7 to an 8-bit setting would leave it at 8 bits.
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
        t.c_cflag |= CS7 | PARENB | CSTOPB | CRTSCTS;
        t.c_iflag |= IXON | IXOFF | ICRNL;
        t.c_lflag |= ICANON | ECHO;
        cfsetspeed(&t, B9600);
        // The master's settings calls reach the terminal side.
        EXPECT_EQ(::tcsetattr(m_master, TCSANOW, &t), 0);
    }
    ~PtyPair() { closeMaster(); }

    const std::string& path() const { return m_path; }
    // Reads the terminal side's settings through the master, so they can be checked while the bus
    // holds the port and again after it has closed it.
    termios settings() const
    {
        termios t{};
        ::tcgetattr(m_master, &t);
        return t;
    }
    speed_t speed() const
    {
        termios t = settings();
        return cfgetospeed(&t);
    }
    // The ASSERT leaves only this helper; a failed send marks the test as failed but the caller
    // goes on.
    void send(const std::string& data) { ASSERT_EQ(::write(m_master, data.data(), data.size()), ssize_t(data.size())); }
    // What arrived within the wait.
    std::string receive(int waitMs = 1000)
    {
        std::string data;
        pollfd p{m_master, POLLIN, 0};
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
        // Polls in steps of 50 ms. Until something arrives it waits up to waitMs; after that the
        // first quiet step ends it. A command that comes after 10 ms is thus returned after about
        // 60 ms, not after the full second.
        while (::poll(&p, 1, 50) >= 0 && Clock::now() < end) {
            if (p.revents & POLLIN) {
                char buffer[256];
                const ssize_t count = ::read(m_master, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                data.append(buffer, static_cast<size_t>(count));
            } else if (!data.empty()) {
                break;
            }
        }
        return data;
    }
    // Resetting to -1 lets a test hang up early and the destructor call this again without a
    // second close.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_path;
};

class SerialBusTest : public testing::Test {
protected:
    // Without a path the model points at the terminal side of this fixture's pair.
    std::shared_ptr<SerialDeviceModel> device(int rate, const std::string& path = {})
    {
        return std::make_shared<SerialDeviceModel>(path.empty() ? pty.path() : path, rate, 0, "adapter");
    }

    // Each test gets a fresh set of these. The buses are locals of the test bodies, so they are
    // destroyed before the bridge and observer they were given.
    LogCapture log;
    PtyPair pty;
    FakeBridge bridge;
    CountingObserver observer;
};

} // namespace

TEST_F(SerialBusTest, PassesBytesUnchangedBothWaysOnARaw8N1Port)
{
    TestSerialBus bus(device(38400));
    EXPECT_FALSE(bus.needsAdapterReset());
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK) << bus.lastError();

    const termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), B38400);
    EXPECT_EQ(cfgetispeed(&t), B38400);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t(CRTSCTS)) << "hardware flow control stays as found";
    // Each of these would alter the stream: IXON takes out 0x11 and 0x13, ICRNL turns CR into LF,
    // and ISTRIP cuts the eighth bit.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    // Line mode would hold input back until a line feed, and ISIG would turn some control bytes
    // into signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // With VMIN and VTIME both 0 the terminal never makes a read wait, so the bus has to do its
    // waiting for data elsewhere.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    // CR stays CR, nothing is echoed; XON/XOFF bytes are data.
    bridge.queue("ATZ\r");
    EXPECT_EQ(pty.receive(), "ATZ\r");
    // Sixteen bytes: twelve up to and including the first CR, then 0x13, 0x11, CR and the prompt.
    pty.send(std::string("ELM327 v1.5\r\x13\x11\r>", 16));
    ASSERT_TRUE(bridge.waitForReceived(">", 2s));
    EXPECT_EQ(bridge.received(), std::string("ELM327 v1.5\r\x13\x11\r>", 16));
    bridge.queue("0100\r");
    EXPECT_EQ(pty.receive(), "0100\r");

    bus.close();
    EXPECT_EQ(observer.losses(), 0);
    EXPECT_EQ(log.count("connect"), 1);
    EXPECT_EQ(log.count("disconnect"), 1);
}

TEST_F(SerialBusTest, SilenceEndsAReadAfterHalfASecond)
{
    TestSerialBus bus(device(9600));
    // connect instead of open, so no worker thread competes with the test for the incoming bytes.
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    std::vector<uint8_t> out;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(bus.read(out), BUS_READ_NOTHING);
    const auto waited = Clock::now() - start;
    // The wait is half a second; the lower bound allows for timer error and the upper one for a
    // busy machine.
    EXPECT_GE(waited, 450ms);
    EXPECT_LT(waited, 1500ms);
    EXPECT_TRUE(out.empty());

    // At most 256 bytes a read, the rest on the next.
    pty.send(std::string(300, 'A'));
    ASSERT_EQ(bus.read(out), BUS_READ_DATA);
    // read adds to out rather than replacing it. With full reads the 300 bytes come as 256 and
    // then 44, but the terminal may hand over smaller pieces, hence the loop.
    while (out.size() < 300 && bus.read(out) == BUS_READ_DATA) {}
    EXPECT_EQ(out.size(), 300u);
    bus.disconnect();
}

TEST_F(SerialBusTest, ClosingTheOtherSideIsOneLostLink)
{
    TestSerialBus bus(device(38400));
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK) << bus.lastError();
    // Closing the master hangs up the terminal side, much as pulling out a USB adapter would.
    pty.closeMaster();
    EXPECT_TRUE(observer.waitForLosses(1, 3s));
    bus.close();
    // Checked after close, so that closing a bus whose link is already lost adds no second report.
    EXPECT_EQ(observer.losses(), 1);
    EXPECT_EQ(log.count("Failed to read: "), 1);
}

TEST_F(SerialBusTest, AWriteThatStallsTimesOutOrFails)
{
    TestSerialBus bus(device(38400));
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    // Nobody reads the master: the terminal takes part of a long message,
    // then nothing.
    std::size_t written = 0;
    // 1 << 20 is 1048576 bytes, far more than the terminal buffers. A stall after part of the
    // message is an error, and written tells how much went out.
    EXPECT_EQ(bus.write(std::vector<uint8_t>(1 << 20, 'x'), written), BUS_WRITE_ERROR);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, std::size_t(1 << 20));
    EXPECT_EQ(log.count("Failed to write: "), 1);
    const Clock::time_point start = Clock::now();
    // The buffer is still full from the first write, so not one byte goes out. That is a timeout
    // rather than an error, and written is set back to 0.
    EXPECT_EQ(bus.write(bytes("ATI\r"), written), BUS_WRITE_TIMEOUT);
    EXPECT_EQ(written, 0u);
    EXPECT_GE(Clock::now() - start, 200ms);
    bus.disconnect(); // does not wait for the stuck output
}

TEST_F(SerialBusTest, ChangesTheSpeedWhileOpenAndRestoresThePortAtClose)
{
    // Taken before the bus touches the port; it is the state that close has to bring back.
    const termios before = pty.settings();
    TestSerialBus bus(device(9600));
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK) << bus.lastError();
    EXPECT_EQ(bus.baudRate(), 9600);
    EXPECT_TRUE(bus.setBaudRate(38400));
    EXPECT_EQ(bus.baudRate(), 38400);
    // Asked of the terminal itself, because baudRate only tells what the bus believes.
    EXPECT_EQ(pty.speed(), B38400);
    EXPECT_TRUE(bus.setBaudRate(115200));
    EXPECT_EQ(pty.speed(), B115200);
    // Bytes still pass at the new speed.
    bridge.queue("ATI\r");
    EXPECT_EQ(pty.receive(), "ATI\r");

    bus.close();
    // Whole flag words are compared below. The pair started with 7E2 and line mode, so a bus that
    // left its own raw 8N1 settings behind would fail here.
    const termios after = pty.settings();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag); // size, parity, stop bits, flow control
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(log.count("Failed to restore options: "), 0);

    // The port is free again, and not left exclusive.
    TestSerialBus again(device(9600));
    // Connecting once more shows that the first bus gave up its hold on the port.
    ASSERT_EQ(again.connect(), BUS_OPEN_OK) << again.lastError();
    again.disconnect();
    const int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // Starts at 1 so that a call which stores nothing fails the test. The flag is read directly
    // because a privileged process can open even an exclusive terminal.
    int exclusive = 1;
    EXPECT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(probe);
}

TEST_F(SerialBusTest, RatesOutsideTheTableNeverReachThePort)
{
    TestSerialBus bus(device(38400));
    ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
    // 0 matters most: as a termios speed, B0 means hang up the line. -9600 checks that the sign is
    // not lost on the way to the table.
    for (int rate : {0, 12345, -9600}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(bus.setBaudRate(rate));
        EXPECT_EQ(bus.baudRate(), rate) << "the rate asked for is kept";
        EXPECT_EQ(bus.lastError(), "Unsupported baud rate: " + std::to_string(rate));
        // baudRate now differs from the speed in use: the port stays at 38400 whatever was asked
        // for.
        EXPECT_EQ(pty.speed(), B38400);
    }
    bus.disconnect();

    // A manual rate typed as text that is not a number arrives as 0.
    const termios before = pty.settings();
    for (int rate : {0, 12345}) {
        TestSerialBus refused(device(rate));
        // The same refusal at open time; the settings compared below show that it leaves the port
        // as it was.
        EXPECT_EQ(refused.open(&bridge, &observer), BUS_OPEN_FAILED);
        EXPECT_EQ(refused.lastError(), "Unsupported baud rate: " + std::to_string(rate));
    }
    const termios after = pty.settings();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_TRUE(bridge.chunks().empty());
}

TEST_F(SerialBusTest, OpenFailuresTellWhy)
{
    TestSerialBus missing(device(9600, "/dev/ttyTORVANE-missing"));
    // NOT_CREATED means the port could not be opened at all. A port that opens but cannot be used,
    // for an unknown rate or an ordinary file, gives FAILED instead.
    EXPECT_EQ(missing.open(&bridge, &observer), BUS_OPEN_NOT_CREATED);
    EXPECT_EQ(missing.lastError(), "No such file or directory (2): /dev/ttyTORVANE-missing");

    // A bare name is taken below /dev.
    EXPECT_EQ(SerialBus::devicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialBus::devicePath("/dev/rfcomm0"), "/dev/rfcomm0");
    // Cuts off the five characters of "/dev/", so that "/dev/pts/3" becomes "pts/3" and has to be
    // completed by the bus.
    TestSerialBus bare(device(9600, pty.path().substr(5)));
    ASSERT_EQ(bare.connect(), BUS_OPEN_OK) << bare.lastError();

    // A second open of a port in use.
    TestSerialBus second(device(9600));
    // bare is still connected here, which is what makes the port busy; it must not be disconnected
    // earlier.
    EXPECT_EQ(second.open(&bridge, &observer), BUS_OPEN_NOT_CREATED);
    EXPECT_EQ(second.lastError(), "Device or resource busy (16): " + pty.path() + " is in use by another program");
    bare.disconnect();

    // The text is built from given values, since a real refusal depends on the user who runs the
    // tests.
    EXPECT_EQ(SerialBus::openErrorText(EACCES, "/dev/ttyUSB0", "dialout"),
              "Permission denied (13): /dev/ttyUSB0 belongs to group dialout; add your user to it and log in again");
    EXPECT_EQ(SerialBus::openErrorText(EACCES, "/dev/ttyUSB0", ""), "Permission denied (13): /dev/ttyUSB0");
}

TEST_F(SerialBusTest, AnOrdinaryFileIsRefusedAndLeftUnchanged)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/serialbus-test-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "keep me", 7), 7);
    ::close(fd);
    struct stat before {};
    ::stat(path, &before);

    TestSerialBus bus(device(9600, path));
    // The file opens without trouble, so the refusal has to come from a check that it is a
    // terminal, before anything is written.
    EXPECT_EQ(bus.open(&bridge, &observer), BUS_OPEN_FAILED);
    EXPECT_EQ(bus.lastError(), std::string("Not a serial port: ") + path);

    struct stat after {};
    ::stat(path, &after);
    std::ifstream file(path);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(after.st_size, before.st_size);
    // The modification time, down to the nanosecond, would also give away a write that left the
    // same seven bytes behind.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ::unlink(path);
}
