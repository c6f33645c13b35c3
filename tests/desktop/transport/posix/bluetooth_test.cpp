// The Bluetooth transport without a radio: address parsing, the choice of bus
// by device name, and the RFCOMM bus at the socket seam with the simulated
// adapter on the other end of a socketpair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fakebridge.h"
#include "recordingsettings.h"
#include "scriptedbus.h"
#include "servers.h"
#include "transport/posix/blebus.h"
#include "transport/posix/bluetoothbusfactory.h"
#include "transport/posix/msbluetoothbus.h"
#include "transport/posix/systemerrortext.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the RFCOMM bus at two depths. Through open and close it works between a FakeBridge and a
// CountingObserver on worker threads; through connect and disconnect, made public here, a test
// steps the transport itself and sees each return code. Where a peer is wanted, the bus end of a
// Pair is adopted before either call, and the peer end is played by the test or, wrapped in
// SocketLink, by the simulator's engine on another thread. The address parser and the bus factory
// are checked apart from this, the factory with a recording maker in place of LE support.
class TestBluetoothBus : public MsBluetoothBus {
public:
    using MsBluetoothBus::connect;
    using MsBluetoothBus::disconnect;
    using MsBluetoothBus::MsBluetoothBus;
};

// The adapter's end of a socketpair, for the simulator's engine.
class SocketLink : public elmsim::Link {
public:
    // The descriptor is borrowed: this class does not close it, so the Pair it came from has to
    // outlive the link.
    explicit SocketLink(int fd)
        : m_fd(fd)
    {
    }
    // Returning true with nothing appended means the line was quiet for timeoutMs and the link
    // still stands; false means the other end has closed or the receive failed.
    bool read(std::string& bytes, int timeoutMs) override
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return true;
        char buffer[256];
        // Takes at most 256 bytes a call. A longer message stays in the socket for the next read,
        // and append keeps what the caller already holds.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    bool write(const std::string& bytes) override
    {
        // Without MSG_NOSIGNAL a send to a closed peer would raise SIGPIPE and end the whole test
        // process. A short send counts as a failure too.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

private:
    int m_fd;
};

// A bus whose connect takes one end of a socketpair; the test keeps the other.
struct Pair {
    // Meant to be handed to a bus; the destructor below leaves this end alone.
    int bus = -1;
    // A test that closes this end early must set it back to -1, or the destructor would close the
    // number again, by then perhaps another descriptor.
    int peer = -1;
    Pair()
    {
        int fds[2];
        // A local stream socket has what the bus relies on in a real link: bytes without message
        // borders, and an end of stream when the peer closes. EXPECT rather than ASSERT, because a
        // fatal assertion cannot return from a constructor.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        bus = fds[0];
        peer = fds[1];
    }
    ~Pair()
    {
        if (peer >= 0)
            ::close(peer);
    }
};

// bdaddr_t has no comparison of its own, so the six bytes are copied into a vector, which the test
// macros can compare and print.
std::vector<uint8_t> bytesOf(const bdaddr_t& address)
{
    return std::vector<uint8_t>(address.b, address.b + 6);
}

} // namespace

TEST(BluetoothAddress, ColonsOrNotGiveTheSameAddressInBlueZOrder)
{
    // The last pair of digits is stored first: "55" goes to b[0] and the leading "00" to b[5].
    const std::vector<uint8_t> expected = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}; // as str2ba makes it
    // The third spelling has colons in uneven places: they are dropped wherever they stand, and
    // the same twelve digits remain.
    for (const std::string text : {"00:11:22:33:44:55", "001122334455", "0011:2233:4455"}) {
        SCOPED_TRACE(text);
        bdaddr_t address{};
        ASSERT_TRUE(parseBluetoothAddress(text, address));
        EXPECT_EQ(bytesOf(address), expected);
    }
    bdaddr_t mixed{};
    ASSERT_TRUE(parseBluetoothAddress("aa:BB:cc:DD:ee:FF", mixed));
    EXPECT_EQ(bytesOf(mixed), (std::vector<uint8_t>{0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA}));

    LogCapture log;
    // The constructor does the parsing, so the peer address is complete before any open.
    TestBluetoothBus bus("00:11:22:33:44:55", 1);
    EXPECT_TRUE(bus.addressValid());
    EXPECT_EQ(bus.peer().rc_family, AF_BLUETOOTH);
    EXPECT_EQ(bus.peer().rc_channel, 1);
    EXPECT_EQ(bytesOf(bus.peer().rc_bdaddr), expected);
    EXPECT_EQ(bus.lastError(), "");
    EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_FATAL).empty());
}

TEST(BluetoothAddress, AnythingButTwelveHexDigitsIsRefusedWithoutTouchingTheRadio)
{
    struct Case {
        std::string text;
        std::string withoutColons;
    };
    // The last two cases catch a lenient number parser: "0x1122334455" has twelve characters but x
    // is no hex digit, and blanks are not dropped the way colons are.
    const std::vector<Case> cases = {
        {"00:11:22:33:44:5", "00112233445"},     // 11 digits
        {"00:11:22:33:44:556", "0011223344556"}, // 13 digits
        {"00112233445G", "00112233445G"},        // a partial read would pick another device
        {"", ""},
        {"0x1122334455", "0x1122334455"},
        {" 0011223344 5", " 0011223344 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bdaddr_t address{};
        // A marker value, so that a parser which stores digits before it has checked them all is
        // caught.
        address.b[0] = 0x7E;
        EXPECT_FALSE(parseBluetoothAddress(c.text, address));
        EXPECT_EQ(address.b[0], 0x7E); // untouched

        LogCapture log;
        FakeBridge bridge;
        CountingObserver observer;
        MsBluetoothBus bus(c.text, 1);
        // The log shows the text after the colons are taken out: "00:11:22:33:44:5" is reported as
        // 00112233445.
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
                  std::vector<std::string>{"Invalid Bluetooth device address: " + c.withoutColons});
        EXPECT_EQ(bus.lastError(), "Invalid Bluetooth device address");
        EXPECT_EQ(bus.peer().rc_family, 0);
        // The short bound tells an immediate refusal from an attempt to connect.
        auto before = Clock::now();
        EXPECT_EQ(bus.open(&bridge, &observer), BUS_OPEN_FAILED);
        EXPECT_LT(Clock::now() - before, 100ms);
        // open replaces the constructor's message with the system text for EINVAL, so lastError
        // depends on which step was refused last.
        EXPECT_EQ(bus.lastError(), systemErrorText(EINVAL));
        bus.close();
    }
}

TEST(BluetoothCreateBus, ChoosesTheBusByName)
{
    // Records what the factory passed to the maker. A count of 0 shows that the LE path was not
    // taken.
    struct Made {
        std::shared_ptr<BleLongDeviceDescriptor> longDescriptor;
        std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor;
        std::string address;
        int calls = 0;
    };
    // The maker has to return a real object, because the test asserts a non-null bus for every
    // name.
    class StubBus : public IMessageBus {
    public:
        int open(tvn::IDuplexBridge*, IBusObserver*) override { return BUS_OPEN_OK; }
        bool needsAdapterReset() override { return false; }
        void close() override {}
        std::string lastError() override { return ""; }
    };
    enum class Kind { Kiwi, Cx, Rfcomm };
    struct Case {
        std::string name;
        Kind kind;
    };
    // The match is on part of the name, so "My OBDLink CX 2" counts although the words stand in
    // the middle.
    const std::vector<Case> cases = {
        {"Kiwi 3", Kind::Kiwi},          {"OBDLink CX", Kind::Cx}, {"My OBDLink CX 2", Kind::Cx},
        {"OBDLink CX Kiwi", Kind::Kiwi}, // both names: Kiwi wins
        {"obdlink cx", Kind::Rfcomm},    // case-sensitive
        {"KIWI", Kind::Rfcomm},          {"OBDII", Kind::Rfcomm},  {"", Kind::Rfcomm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each name, since the maker below writes into it by reference and calls
        // must count this case alone.
        Made made;
        BleBusMaker maker = [&](std::shared_ptr<BleLongDeviceDescriptor> l, std::shared_ptr<BleShortDeviceDescriptor> s,
                                const std::string& address) -> std::shared_ptr<IMessageBus> {
            ++made.calls;
            made.longDescriptor = std::move(l);
            made.shortDescriptor = std::move(s);
            made.address = address;
            return std::make_shared<StubBus>();
        };
        LogCapture log;
        auto bus = createBluetoothBus(c.name, "00:11:22:33:44:55", 1, maker);
        ASSERT_TRUE(bus);
        switch (c.kind) {
        case Kind::Kiwi:
            ASSERT_EQ(made.calls, 1);
            ASSERT_TRUE(made.longDescriptor);
            // Exactly one descriptor is set. The long kind names its characteristics by full UUID
            // strings, the short kind by 16-bit numbers such as 0xFFF2.
            EXPECT_FALSE(made.shortDescriptor);
            EXPECT_EQ(made.longDescriptor->service, "e47c8027-cca1-4e3b-981f-bdc47abeb5b5");
            EXPECT_EQ(made.longDescriptor->rx, "1cce1ea8-bd34-4813-a00a-c76e028fadcb");
            EXPECT_EQ(made.longDescriptor->tx, "cacc07ff-ffff-4c48-8fae-a9ef71b75e26");
            EXPECT_EQ(made.address, "00:11:22:33:44:55");
            break;
        case Kind::Cx:
            ASSERT_EQ(made.calls, 1);
            EXPECT_FALSE(made.longDescriptor);
            ASSERT_TRUE(made.shortDescriptor);
            EXPECT_EQ(made.shortDescriptor->service, "0000fff0-0000-1000-8000-00805f9b34fb");
            EXPECT_EQ(made.shortDescriptor->rx, 0xFFF2);
            EXPECT_EQ(made.shortDescriptor->tx, 0xFFF1);
            EXPECT_EQ(made.address, "00:11:22:33:44:55");
            break;
        case Kind::Rfcomm: {
            EXPECT_EQ(made.calls, 0);
            // The stub is not an MsBluetoothBus, so the cast succeeds only for a bus the factory
            // built itself.
            auto rfcomm = std::dynamic_pointer_cast<MsBluetoothBus>(bus);
            ASSERT_TRUE(rfcomm);
            EXPECT_TRUE(rfcomm->addressValid());
            EXPECT_EQ(rfcomm->peer().rc_channel, 1);
            break;
        }
        }
        EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_ERROR).empty());
    }
}

TEST(BluetoothCreateBus, WithoutLeSupportTheLeFamiliesGetNoBus)
{
    for (const std::string name : {"Kiwi 3", "OBDLink CX"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        // With no maker given, the factory falls back to the build's own LE bus. The failure
        // reaches the caller as a null pointer plus one error line, not as an exception.
        EXPECT_FALSE(createBluetoothBus(name, "00:11:22:33:44:55", 1)); // this build's LE bus
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
                  std::vector<std::string>{"Failed to create BleBus: BLE APIs not available"});
    }
    LogCapture log;
    // The return type must be spelled out: a body that only throws would be deduced as void and
    // would not fit BleBusMaker.
    auto throwing = [](auto, auto, const std::string&) -> std::shared_ptr<IMessageBus> {
        throw std::runtime_error("no adapter library");
    };
    EXPECT_FALSE(createBluetoothBus("Kiwi 3", "", 1, throwing));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Failed to create BleBus: no adapter library"});
    // Constructed directly, the bus lets its exception out; it is the factory that turns it into a
    // null result.
    EXPECT_THROW(BleBus(std::make_shared<BleLongDeviceDescriptor>(kiwiDeviceDescriptor()), nullptr, "", nullptr),
                 std::runtime_error);
}

TEST(BluetoothBusSeam, TalksToTheSimulatedAdapter)
{
    LogCapture log;
    Pair pair;
    elmsim::Engine engine(elmsim::Scenario::load("petrol_can"));
    std::atomic<bool> stop{false};
    // The thread uses pair, engine and stop by reference, so it has to be joined before they go
    // out of scope.
    std::thread adapter([&] {
        SocketLink link(pair.peer);
        engine.serve(link, stop);
    });
    FakeBridge bridge;
    CountingObserver observer;
    MsBluetoothBus bus("00:11:22:33:44:55", 1);
    // Must come before open, which then uses this socket instead of making a Bluetooth one.
    bus.adoptConnectedSocketForTesting(pair.bus);
    EXPECT_TRUE(bus.needsAdapterReset());
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    bridge.queue("ATI\r");
    // The reply may come in several pieces, so the test waits for the prompt character and then
    // compares the whole text, which begins with the echoed command.
    EXPECT_TRUE(bridge.waitForReceived(">", 5s));
    EXPECT_EQ(bridge.received(), "ATI\rELM327 v1.5\r\r>");
    bus.close();
    stop = true;
    adapter.join();
    // A close asked for by the owner is not reported as a lost link.
    EXPECT_EQ(observer.losses(), 0);
    EXPECT_EQ(log.count("connect"), 1);
    EXPECT_EQ(log.count("disconnect"), 1);
    EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_ERROR).empty());
}

TEST(BluetoothBusSeam, SilenceThenPeerCloseThenLoss)
{
    LogCapture log;
    {
        Pair pair;
        TestBluetoothBus bus("001122334455", 1);
        bus.adoptConnectedSocketForTesting(pair.bus);
        // connect alone starts the transport without open, so the reads and writes below are made
        // by the test in a fixed order.
        ASSERT_EQ(bus.connect(), BUS_OPEN_OK);
        std::vector<uint8_t> out;
        auto before = Clock::now();
        EXPECT_EQ(bus.read(out), BUS_READ_NOTHING);
        // A silent read has to wait for about half a second; returning at once would make a
        // reading loop spin. The bound of 450 ms leaves room for timer error.
        EXPECT_GE(Clock::now() - before, 450ms);
        ASSERT_EQ(::send(pair.peer, "OK\r>", 4, MSG_NOSIGNAL), 4);
        EXPECT_EQ(bus.read(out), BUS_READ_DATA);
        EXPECT_EQ(std::string(out.begin(), out.end()), "OK\r>");
        ::close(pair.peer);
        pair.peer = -1;
        out.clear();
        EXPECT_EQ(bus.read(out), BUS_READ_CLOSED);
        std::size_t written = 0;
        // Writing to the closed peer has to come back as an error code; a SIGPIPE here would kill
        // the test process.
        EXPECT_EQ(bus.write({'A', 'T', '\r'}, written), BUS_WRITE_ERROR);
        bus.disconnect();
    }
    // Through the worker threads: a peer that goes away is a lost link.
    Pair pair;
    FakeBridge bridge;
    CountingObserver observer;
    MsBluetoothBus bus("00:11:22:33:44:55", 1);
    bus.adoptConnectedSocketForTesting(pair.bus);
    ASSERT_EQ(bus.open(&bridge, &observer), BUS_OPEN_OK);
    ::close(pair.peer);
    pair.peer = -1;
    // The loss is noticed on another thread, so the test waits for the report instead of reading
    // the count at once.
    EXPECT_TRUE(observer.waitForLosses(1, 5s));
    bus.close();
}

TEST(BluetoothBusSeam, AConnectToAnAbsentDeviceEndsBounded)
{
    LogCapture log;
    FakeBridge bridge;
    CountingObserver observer;
    MsBluetoothBus bus("00:11:22:33:44:55", 1);
    bus.setConnectTimeoutMs(500);
    auto before = Clock::now();
    const int result = bus.open(&bridge, &observer);
    // Six times the connect timeout set above, which leaves room for a slow machine and still
    // catches a connect that ignores the timeout.
    EXPECT_LT(Clock::now() - before, 3s);
    // Which code comes back depends on the machine: no socket can be made without Bluetooth
    // support, while with a radio the connect itself fails.
    EXPECT_THAT(result, testing::AnyOf(BUS_OPEN_NOT_CREATED, BUS_OPEN_FAILED));
    // The system text must end in its error number in brackets, in the form "No such file or
    // directory (2)".
    EXPECT_THAT(bus.lastError(), testing::MatchesRegex(".+ \\(-?[0-9]+\\)"));
    EXPECT_NE(bus.lastError(), "Invalid Bluetooth device address");
    bus.close();
}

TEST(BluetoothBusSeam, CloseCancelsAPendingConnect)
{
    // Without a radio the socket is not made at all; where one exists, the
    // connect to an absent device is pending until close ends it.
    FakeBridge bridge;
    CountingObserver observer;
    MsBluetoothBus bus("00:11:22:33:44:55", 1);
    // launch::async forces a separate thread; a deferred call would not start until get, and close
    // would have nothing to cancel.
    auto opened = std::async(std::launch::async, [&] { return bus.open(&bridge, &observer); });
    // Gives open time to get into its connect before close is called.
    std::this_thread::sleep_for(100ms);
    auto before = Clock::now();
    bus.close();
    ASSERT_EQ(opened.wait_for(2s), std::future_status::ready);
    EXPECT_LT(Clock::now() - before, 2s);
    // Cancelled or never started, the attempt must not be reported as an open bus.
    EXPECT_NE(opened.get(), BUS_OPEN_OK);
}
