// The connection bridge end to end: the library's facade connects to the
// simulated petrol car through the bridge, while a bus of two threads plays
// the program's transport on the bridge's read and write ends.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine.h"
#include "memorysettings.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "scenario.h"
#include "simulatedbus.h"
#include "tvn/connectionbridge.h"

using namespace std::chrono;

namespace {

// Phases with the thread that reported each.
class PhaseJournal : public obd::IConnectionPhaseListener {
public:
    void onPhaseChanged(obd::ConnectionPhase phase) override
    {
        std::lock_guard lock(m_lock);
        m_phases.emplace_back(static_cast<int>(phase), std::this_thread::get_id());
    }
    std::vector<int> phases() const
    {
        std::lock_guard lock(m_lock);
        std::vector<int> result;
        for (const auto& entry : m_phases)
            result.push_back(entry.first);
        return result;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_lock);
        std::vector<std::thread::id> result;
        for (const auto& entry : m_phases)
            result.push_back(entry.second);
        return result;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<int, std::thread::id>> m_phases;
};

// The adapter traffic as a connection logger sees it.
class TrafficLog : public obd::IConnectionLogger {
public:
    void onDataSent(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard lock(m_lock);
        m_sent.append(bytes.begin(), bytes.end());
    }
    void onDataReceived(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard lock(m_lock);
        m_received.append(bytes.begin(), bytes.end()).append("|");
    }
    std::string sent() const
    {
        std::lock_guard lock(m_lock);
        return m_sent;
    }
    std::string received() const
    {
        std::lock_guard lock(m_lock);
        return m_received;
    }

private:
    mutable std::mutex m_lock;
    std::string m_sent;
    std::string m_received;
};

// After the bridge is gone: bytes pushed through both faces of its pipe reach
// no logger of the manager.
void ExpectNoLoggerOn(const std::shared_ptr<obd::IDataConnection>& pipe, const TrafficLog& log)
{
    auto gui = std::dynamic_pointer_cast<obd::IDataBridge>(pipe);
    ASSERT_TRUE(gui);
    const std::string sent = log.sent();
    const std::string received = log.received();
    pipe->setDelimiter('>');
    pipe->send({'Z', 'Z', '\r'});
    std::vector<uint8_t> out;
    EXPECT_TRUE(gui->get(out));
    gui->set({'Q', 'Q', '>'});
    EXPECT_EQ(log.sent(), sent);
    EXPECT_EQ(log.received(), received);
}

class ConnectionBridgeE2e : public ::testing::Test {
protected:
    ConnectionBridgeE2e()
        : facade(obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>()))
        , manager(facade->connectionManager())
    {
        manager->addLogger(&log);
    }
    ~ConnectionBridgeE2e() override { manager->removeLogger(&log); }

    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<obd::IConnectionManager> manager;
    TrafficLog log;
    PhaseJournal journal;
};

} // namespace

TEST_F(ConnectionBridgeE2e, ConnectsToTheSimulatedCarAndLetsGoOfThePipe)
{
    elmsim::Engine car(elmsim::Scenario::load("petrol_can"));
    auto bridge = std::make_unique<tvn::ConnectionBridge>(manager, &journal);
    tvn::test::SimulatedBus bus(*bridge, &car);

    ASSERT_TRUE(bridge->connect(obd::DLP_AUTOMATIC, true));
    EXPECT_EQ(journal.phases(), (std::vector<int>{3, 4}));
    EXPECT_EQ(journal.threads(), (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    EXPECT_TRUE(manager->isConnected());
    // The manager's logger saw the dialogue both ways on this bridge's pipe.
    EXPECT_NE(log.sent().find("ATI\r"), std::string::npos);
    EXPECT_NE(log.sent().find("0100\r"), std::string::npos);
    EXPECT_NE(log.received().find("ELM327"), std::string::npos);
    EXPECT_EQ(bus.sent(), log.sent());

    bridge->disconnect();
    EXPECT_EQ(journal.phases(), (std::vector<int>{3, 4, 0}));
    EXPECT_FALSE(manager->isConnected());
    bus.stop();

    auto pipe = bridge->getConnection();
    bridge.reset();
    ExpectNoLoggerOn(pipe, log);
}

TEST_F(ConnectionBridgeE2e, SilentAdapterFailsWithinTheLibraryTimeOuts)
{
    auto bridge = std::make_unique<tvn::ConnectionBridge>(manager, &journal);
    tvn::test::SimulatedBus bus(*bridge, nullptr);

    const auto start = steady_clock::now();
    EXPECT_FALSE(bridge->connect(obd::DLP_AUTOMATIC, false));
    EXPECT_LT(duration_cast<seconds>(steady_clock::now() - start).count(), 20);
    EXPECT_TRUE(journal.phases().empty());
    // The library asked; nothing answered.
    EXPECT_NE(bus.sent().find("ATI\r"), std::string::npos);
    EXPECT_TRUE(log.received().empty());
    bus.stop();

    auto pipe = bridge->getConnection();
    bridge.reset();
    // Nothing closed or invalidated; listener and loggers are gone.
    EXPECT_TRUE(pipe->isValid());
    ExpectNoLoggerOn(pipe, log);
    manager->closeConnection();
    EXPECT_TRUE(journal.phases().empty());
}
