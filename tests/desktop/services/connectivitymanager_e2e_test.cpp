// The connectivity manager end to end: the options select the TCP bus to the
// simulated adapter on 127.0.0.1; connect, a lost link closed by the
// disconnect task, and a reconnect once the adapter is back; an adapter that
// no longer answers the sync command ends the same way.

#include <QThreadPool>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "obd/scheduling/iobdproxy.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "recordingsettings.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "transport/connectionoptions.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;

namespace {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(ConnectivityManagerE2e, ConnectsLosesTheLinkAndReconnects)
{
    elmsim::TcpServer server(elmsim::Scenario::load("petrol_can"));
    server.start(0);
    const uint16_t port = server.port();

    auto settings = std::make_shared<RecordingSettings>();
    auto options = std::make_shared<ConnectionOptions>(settings);
    options->setBus(2);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", port));
    auto obd = obd::ObdTorvaneBuilder::create(settings);
    auto manager = std::make_shared<ConnectivityManager>(options, obd->connectionManager());
    ASSERT_TRUE(manager->isConfigured());

    ASSERT_EQ(connectTask(manager), nullptr);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_TRUE(obd->connectionManager()->isConnected());
    EXPECT_EQ(obd->ecuManager()->ecus().size(), 2u);
    int stored = 0;
    EXPECT_TRUE(settings->getInt("connection/tcp/port", stored));
    EXPECT_EQ(stored, port); // saved after the connection

    server.stop(); // the adapter goes away: the disconnect task closes the rest
    ASSERT_TRUE(eventually([&] { return !manager->isConnected(); }, 10s));
    ASSERT_TRUE(eventually([&] { return manager->connectionSettings().bus == -1; }, 10s));
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_FALSE(obd->connectionManager()->isConnected());

    server.start(port);
    ASSERT_EQ(connectTask(manager), nullptr);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(obd->ecuManager()->ecus().size(), 2u);

    disconnectTask(manager);
    EXPECT_FALSE(manager->isConnected());
    EXPECT_FALSE(obd->connectionManager()->isConnected());
    EXPECT_THAT(server.engine().commandLog(), testing::Contains("ATLP"));
}

// Once connected, the adapter answers its identity command with something
// else: the link can never be proven in step again. After a few attempts
// the library gives the link up, and the program hears the connection lost
// (and closes it) as when the adapter goes away, instead of every read
// failing for the rest of the session; the next connection works again.
TEST(ConnectivityManagerE2e, AnAdapterThatNoLongerGivesTheSyncAnswerEndsInALostConnection)
{
    elmsim::TcpServer server(elmsim::Scenario::load("petrol_can"));
    server.start(0);

    auto settings = std::make_shared<RecordingSettings>();
    auto options = std::make_shared<ConnectionOptions>(settings);
    options->setBus(2);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
    auto obd = obd::ObdTorvaneBuilder::create(settings);
    std::atomic<int> lost{0}; // outlives the manager that counts into it
    auto manager = std::make_shared<ConnectivityManager>(options, obd->connectionManager());
    QObject::connect(
        manager.get(), &ConnectivityManager::connectionLost, manager.get(), [&lost] { ++lost; }, Qt::DirectConnection);

    ASSERT_EQ(connectTask(manager), nullptr);
    server.engine().addFault({"ATI", elmsim::FaultKind::NoData});

    // Engine RPM polled back to back, as a gauge does: the link is proven in
    // step with the sync command once a second, and from the first proof on
    // it stays out of step.
    const std::shared_ptr<obd::IObdProxy> proxy = obd->connectionManager()->proxy();
    const std::vector<uint8_t> rpm{0x01, 0x0C};
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (lost.load() == 0 && proxy->isEnabled() && std::chrono::steady_clock::now() < deadline) {
        std::map<unsigned, std::vector<uint8_t>> responses;
        proxy->execute(rpm, responses, 1000);
    }
    EXPECT_FALSE(proxy->isEnabled()) << "the library never gave the link up";
    ASSERT_TRUE(eventually([&] { return lost.load() > 0; }, 5s)) << "the program never heard the connection lost";
    ASSERT_TRUE(eventually([&] { return !manager->isConnected(); }, 10s));
    ASSERT_TRUE(eventually([&] { return manager->connectionSettings().bus == -1; }, 10s));
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_EQ(lost.load(), 1);
    EXPECT_FALSE(obd->connectionManager()->isConnected());

    server.engine().clearFaults();
    ASSERT_EQ(connectTask(manager), nullptr);
    EXPECT_TRUE(manager->isConnected());
    std::map<unsigned, std::vector<uint8_t>> responses;
    EXPECT_EQ(proxy->execute(rpm, responses, 1000), obd::TR_SUCCESS);
    disconnectTask(manager);
}
