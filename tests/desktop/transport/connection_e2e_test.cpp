// One connection end to end: the real TCP bus and its threads, the bridge
// library and the OBD library as the program uses them, against the
// simulated adapter's TCP server on 127.0.0.1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "recordingsettings.h"
#include "scriptedconnection.h"
#include "servers.h"
#include "transport/connection.h"
#include "transport/posix/tcpbus.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Plays the connectivity manager's part: records what the connection tells,
// and closes a connection whose link broke on a thread of its own (never on
// the bus worker thread that reported it).
class Owner : public IConnectivityObserver {
public:
    void onConnected() override { m_calls.onConnected(); }
    void onConnectionPhaseChanged(obd::ConnectionPhase phase) override { m_calls.onConnectionPhaseChanged(phase); }
    void onDisconnected(bool lost) override
    {
        // The closer is in place before the call is recorded: a test that
        // saw "lost" and then waits for the closer must find it, or it would
        // go on (and drop the connection) while the close is still to come.
        if (lost) {
            std::lock_guard lock(m_lock);
            m_closer = std::async(std::launch::async, [this] {
                std::lock_guard guard(m_connectionLock);
                if (m_connection)
                    m_connection->close();
            });
        }
        m_calls.onDisconnected(lost);
    }
    void setConnection(Connection* connection)
    {
        std::lock_guard guard(m_connectionLock);
        m_connection = connection;
    }
    void waitForCloser()
    {
        std::future<void> closer;
        {
            std::lock_guard lock(m_lock);
            closer = std::move(m_closer);
        }
        if (closer.valid())
            closer.get();
    }
    RecordingObserver& calls() { return m_calls; }

private:
    RecordingObserver m_calls;
    std::mutex m_lock;
    std::future<void> m_closer;
    std::mutex m_connectionLock;
    Connection* m_connection = nullptr;
};

class TransportE2e : public testing::Test {
protected:
    TransportE2e()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start(0);
        obd = obd::ObdTorvaneBuilder::create(std::make_shared<MemorySettings>());
    }

    std::unique_ptr<Connection> makeConnection(const std::shared_ptr<Owner>& owner)
    {
        auto connection = std::make_unique<Connection>(std::make_shared<TcpBus>("127.0.0.1", server.port()), owner,
                                                       obd->connectionManager());
        owner->setConnection(connection.get());
        return connection;
    }

    std::vector<std::string> commands() { return server.engine().commandLog(); }

    elmsim::TcpServer server;
    std::shared_ptr<obd::IObdTorvane> obd;
};

} // namespace

TEST_F(TransportE2e, ConnectsToTheCarAndDisconnects)
{
    auto owner = std::make_shared<Owner>();
    auto connection = makeConnection(owner);
    ASSERT_EQ(connection->open(obd::DLP_AUTOMATIC), nullptr);
    EXPECT_EQ(owner->calls().calls(),
              (std::vector<std::string>{"phase 1", "phase 2", "phase 3", "phase 4", "connected"}));
    EXPECT_TRUE(obd->connectionManager()->isConnected());
    EXPECT_EQ(obd->ecuManager()->ecus().size(), 2u);

    connection->close();
    EXPECT_EQ(owner->calls().calls().back(), "disconnected");
    EXPECT_FALSE(obd->connectionManager()->isConnected());
    auto sent = commands();
    EXPECT_THAT(sent, testing::Contains("ATLP")); // the adapter was put to sleep
    owner->setConnection(nullptr);
}

TEST_F(TransportE2e, ALostLinkIsHandledAndAReconnectWorks)
{
    auto owner = std::make_shared<Owner>();
    auto connection = makeConnection(owner);
    ASSERT_EQ(connection->open(obd::DLP_AUTOMATIC), nullptr);
    const uint16_t port = server.port();

    server.stop(); // the adapter goes away
    ASSERT_TRUE(owner->calls().waitFor("lost", 10s));
    owner->waitForCloser();
    auto calls = owner->calls().calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "lost"), 1);
    EXPECT_EQ(calls.back(), "lost"); // the library's own phase 0 brought nothing more
    EXPECT_FALSE(obd->connectionManager()->isConnected());
    owner->setConnection(nullptr);
    connection.reset();

    // While the adapter is away an attempt fails on the bus ...
    auto away = std::make_shared<Owner>();
    auto refused = makeConnection(away);
    auto failure = std::dynamic_pointer_cast<BusConnectionFailure>(refused->open(obd::DLP_AUTOMATIC));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, 0);
    EXPECT_EQ(failure->text, "Connection refused (111)");
    away->setConnection(nullptr);
    refused.reset();

    // ... and once it is back, the next one connects.
    server.start(port);
    auto again = std::make_shared<Owner>();
    auto reconnection = makeConnection(again);
    ASSERT_EQ(reconnection->open(obd::DLP_AUTOMATIC), nullptr);
    EXPECT_EQ(again->calls().calls(),
              (std::vector<std::string>{"phase 1", "phase 2", "phase 3", "phase 4", "connected"}));
    EXPECT_EQ(obd->ecuManager()->ecus().size(), 2u);
    reconnection->close();
    again->setConnection(nullptr);
}

TEST_F(TransportE2e, ACancelDuringASlowAnswerEndsAtOnce)
{
    server.engine().setLatency("0100", 3000);
    auto owner = std::make_shared<Owner>();
    auto connection = makeConnection(owner);
    auto opened = std::async(std::launch::async, [&] { return connection->open(obd::DLP_AUTOMATIC); });
    ASSERT_TRUE(owner->calls().waitFor("phase 3", 10s));
    // Wait until the slow request is on its way.
    auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        auto sent = commands();
        if (std::find(sent.begin(), sent.end(), "0100") != sent.end())
            break;
        std::this_thread::sleep_for(5ms);
    }
    auto before = Clock::now();
    connection->close();
    ASSERT_EQ(opened.wait_for(1s), std::future_status::ready);
    EXPECT_LT(Clock::now() - before, 1s);
    EXPECT_TRUE(std::dynamic_pointer_cast<CanceledConnectionFailure>(opened.get()));
    EXPECT_EQ(owner->calls().calls().back(), "disconnected");
    EXPECT_FALSE(obd->connectionManager()->isConnected());
    EXPECT_TRUE(obd->ecuManager()->ecus().empty());
    owner->setConnection(nullptr);
}
