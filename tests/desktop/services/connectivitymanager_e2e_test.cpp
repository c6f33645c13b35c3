// The connectivity manager end to end: the options select the TCP bus to the
// simulated adapter on 127.0.0.1; connect, a lost link closed by the
// disconnect task, and a reconnect once the adapter is back.

#include <QThreadPool>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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
