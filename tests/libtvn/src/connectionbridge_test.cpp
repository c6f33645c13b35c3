// The connection bridge against a recording connection manager: what it
// registers and in which order, what it forwards, and the two ends of its
// byte pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tvn/connectionbridge.h"

using namespace std::chrono;

namespace {

// Records every call, with the pipe and listener it was given.
class RecordingManager : public obd::IConnectionManager {
public:
    // Keeps the bare pointer and never calls it. Adding and removing fill the same list, so a test
    // can compare the two entries.
    void addPhaseListener(obd::IConnectionPhaseListener* listener) override
    {
        calls.push_back("addPhaseListener");
        listeners.push_back(listener);
    }
    void removePhaseListener(obd::IConnectionPhaseListener* listener) override
    {
        calls.push_back("removePhaseListener");
        listeners.push_back(listener);
    }
    bool openConnection(std::shared_ptr<obd::IDataConnection> connection, obd::DataLinkProtocol protocol,
                        bool restore) override
    {
        // The protocol is written as its number and the suffix appears only for a restore, so
        // DLP_AUTOMATIC with restore gives "openConnection 0 restore".
        calls.push_back("openConnection " + std::to_string(protocol) + (restore ? " restore" : ""));
        // Shares ownership of the pipe, so a test can check that it is the very object the bridge
        // hands out.
        opened = connection;
        return answer;
    }
    // This query and the two getters below leave no entry in `calls`, so the exact call lists say
    // nothing about them.
    bool isConnected() override { return false; }
    void closeConnection() override { calls.push_back("closeConnection"); }
    std::shared_ptr<obd::IDevice> device() override { return nullptr; }
    std::shared_ptr<obd::IObdProxy> proxy() override { return nullptr; }
    // Recorded although no test expects it: a bridge that registered a logger by itself would fail
    // the exact comparisons.
    void addLogger(obd::IConnectionLogger*) override { calls.push_back("addLogger"); }
    void removeLogger(obd::IConnectionLogger*) override { calls.push_back("removeLogger"); }
    void attachLoggers(std::shared_ptr<obd::IDataBridge> bridge) override
    {
        calls.push_back("attachLoggers");
        // Only the address is kept, which does not prolong the life of the pipe. It may be
        // compared but not used once the owners are gone.
        pipes.push_back(bridge.get());
    }
    void detachLoggers(std::shared_ptr<obd::IDataBridge> bridge) override
    {
        calls.push_back("detachLoggers");
        pipes.push_back(bridge.get());
    }

    // One list for every kind of call, because the tests compare the order between registering,
    // opening and closing.
    std::vector<std::string> calls;
    std::vector<obd::IConnectionPhaseListener*> listeners;
    std::vector<obd::IDataBridge*> pipes;
    std::shared_ptr<obd::IDataConnection> opened;
    // What openConnection returns. A test changes it to see whether the bridge passes a refusal
    // on.
    bool answer = true;
};

// Ignores the phases. The tests need only its address, to see which listener is registered and
// removed.
class Listener : public obd::IConnectionPhaseListener {
public:
    void onPhaseChanged(obd::ConnectionPhase) override {}
};

// Casts across from the library's side of the pipe to its bridge side. The two base subobjects may
// lie at different addresses, so the recorded pointer can be compared only after this cast. The
// result is null if the object does not implement both.
obd::IDataBridge* GuiFace(const std::shared_ptr<obd::IDataConnection>& connection)
{
    return dynamic_cast<obd::IDataBridge*>(connection.get());
}

class ConnectionBridgeTest : public ::testing::Test {
protected:
    // The test keeps its own reference, so the recorded calls can still be read after the bridge
    // is destroyed.
    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
    Listener listener;
};

} // namespace

// Destroying a bridge unregisters its pipe and listener, so a copy would do that a second time for
// a single registration.
static_assert(!std::is_copy_constructible_v<tvn::ConnectionBridge> &&
              !std::is_copy_assignable_v<tvn::ConnectionBridge>);

TEST_F(ConnectionBridgeTest, RegistersOnItsPipeAndUnregistersWithoutClosing)
{
    // Declared outside the block so that the pipe survives the bridge and can be examined
    // afterwards.
    std::shared_ptr<obd::IDataConnection> pipe;
    {
        tvn::ConnectionBridge bridge(manager, &listener);
        // The pipe is attached before the listener is added, and destruction undoes the two in
        // reverse order.
        EXPECT_EQ(manager->calls, (std::vector<std::string>{"attachLoggers", "addPhaseListener"}));
        pipe = bridge.getConnection();
        ASSERT_TRUE(pipe);
        EXPECT_EQ(manager->pipes.at(0), GuiFace(pipe));
    }
    EXPECT_EQ(manager->calls,
              (std::vector<std::string>{"attachLoggers", "addPhaseListener", "removePhaseListener", "detachLoggers"}));
    // The first entry comes from adding and the second from removing: both must be the listener
    // the bridge was given.
    EXPECT_EQ(manager->listeners, (std::vector<obd::IConnectionPhaseListener*>{&listener, &listener}));
    EXPECT_EQ(manager->pipes.at(1), GuiFace(pipe));
    // Destruction neither closes nor invalidates: the pipe outlives it, valid.
    EXPECT_TRUE(pipe->isValid());
}

TEST_F(ConnectionBridgeTest, ConnectAndDisconnectForwardToTheManager)
{
    tvn::ConnectionBridge bridge(manager, &listener);
    EXPECT_TRUE(bridge.connect(obd::DLP_AUTOMATIC, true));
    EXPECT_EQ(manager->opened, bridge.getConnection());
    // From here the manager refuses, and connect must return that answer unchanged.
    manager->answer = false;
    EXPECT_FALSE(bridge.connect(obd::DLP_ISO_15765_4_CAN_11BIT_500K, false));
    bridge.disconnect();
    // The pipe's validity is the caller's to check: connect still asks.
    EXPECT_TRUE(bridge.invalidate());
    manager->answer = true;
    EXPECT_TRUE(bridge.connect(obd::DLP_AUTOMATIC, false));
    // The second and third connect carry no suffix because their restore flag is false.
    // Invalidating the pipe adds no entry: it is not passed on as a close.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"attachLoggers", "addPhaseListener", "openConnection 0 restore",
                                                        "openConnection 6", "closeConnection", "openConnection 0"}));
}

TEST_F(ConnectionBridgeTest, InvalidateIsTrueOnce)
{
    tvn::ConnectionBridge bridge(manager, &listener);
    EXPECT_TRUE(bridge.isValid());
    // Only the call that changes the state returns true. The later one finds the pipe already
    // invalid and returns false.
    EXPECT_TRUE(bridge.invalidate());
    EXPECT_FALSE(bridge.isValid());
    // The library's side sees the same state as the bridge, since both look at one pipe.
    EXPECT_FALSE(bridge.getConnection()->isValid());
    EXPECT_FALSE(bridge.invalidate());
    EXPECT_FALSE(bridge.isValid());
}

TEST_F(ConnectionBridgeTest, ReadWaitsAboutATenthOfASecondAndNeverRepeatsOldBytes)
{
    tvn::ConnectionBridge bridge(manager, &listener);
    // A write thread reuses its buffer: what it sent last time is not news.
    std::vector<uint8_t> out{'A', 'T', 'Z', '\r'};
    const auto start = steady_clock::now();
    // With nothing pending the call returns false and empties the buffer, so the four old bytes
    // cannot be sent again.
    EXPECT_FALSE(bridge.read(out));
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_TRUE(out.empty());
    // The lower bound shows that an empty read really blocks, so a loop around it does not spin.
    // The upper bound is wide enough for a slow machine.
    EXPECT_GE(waited, 80);
    EXPECT_LE(waited, 400);
}

TEST_F(ConnectionBridgeTest, ReadTakesEveryPendingByteAtOnce)
{
    tvn::ConnectionBridge bridge(manager, &listener);
    auto library = bridge.getConnection();
    // Two sends before any read: their bytes must come out joined, in the order sent.
    library->send({'A', 'T', 'I', '\r'});
    library->send({'0', '1', '0', '0', '\r'});
    // The old byte must be replaced and not appended to, or the text below would start with "x".
    std::vector<uint8_t> out{'x'};
    const auto start = steady_clock::now();
    EXPECT_TRUE(bridge.read(out));
    // Far less than the wait of an empty read: pending bytes are handed over without waiting for
    // more.
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 50);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ATI\r0100\r");
}

TEST_F(ConnectionBridgeTest, WrittenBytesReachTheLibraryAsMessages)
{
    tvn::ConnectionBridge bridge(manager, &listener);
    auto library = bridge.getConnection();
    // Set before anything is written, because the delimiter decides where the incoming bytes are
    // cut into messages.
    library->setDelimiter('>');
    bridge.write({'E', 'L', 'M'});
    // Completes the message begun by the write before: "ELM" and "327>O" give "ELM327" without the
    // delimiter. The "O" has no delimiter yet, so the second receive finds no message.
    bridge.write({'3', '2', '7', '>', 'O'});
    std::vector<uint8_t> message;
    ASSERT_TRUE(library->receive(message, 0));
    EXPECT_EQ(std::string(message.begin(), message.end()), "ELM327");
    EXPECT_FALSE(library->receive(message, 0));
}
