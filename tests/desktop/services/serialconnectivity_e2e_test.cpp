// The connectivity manager over a serial port end to end: the options select
// bus kind 1 on the simulated adapter's pseudo-terminal (power-up rate
// 38400); the serial bus searches the rate and raises it before the vehicle
// connects.

#include <QObject>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "recordingsettings.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "transport/connectionoptions.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class SerialConnectivityE2e : public testing::Test {
protected:
    SerialConnectivityE2e()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start();
        settings = std::make_shared<RecordingSettings>();
        options = std::make_shared<ConnectionOptions>(settings);
        options->setBus(1);
        obd = obd::ObdTorvaneBuilder::create(settings);
        manager = std::make_shared<ConnectivityManager>(options, obd->connectionManager());
        QObject::connect(
            manager.get(), &ConnectivityManager::connectionPhaseChanged, manager.get(),
            [this](obd::ConnectionPhase phase) {
                std::lock_guard lock(m_lock);
                m_phases.push_back(phase);
            },
            Qt::DirectConnection);
    }

    std::vector<int> phases()
    {
        std::lock_guard lock(m_lock);
        return m_phases;
    }

    speed_t terminalSpeed()
    {
        const int fd = ::open(server.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        termios t{};
        ::tcgetattr(fd, &t);
        ::close(fd);
        return cfgetospeed(&t);
    }

    elmsim::PtyServer server;
    std::shared_ptr<RecordingSettings> settings;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<obd::IObdTorvane> obd;
    std::shared_ptr<ConnectivityManager> manager;

private:
    std::mutex m_lock;
    std::vector<int> m_phases;
};

} // namespace

TEST_F(SerialConnectivityE2e, AutomaticRateConnectsAt115200)
{
    options->setSerialDevice(std::make_shared<SerialDeviceModel>(server.path(), "adapter"));
    ASSERT_TRUE(manager->isConfigured());
    ASSERT_EQ(connectTask(manager), nullptr);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_THAT(phases(), testing::ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(manager->connectionSettings().bus, 1);
    EXPECT_EQ(terminalSpeed(), B115200);
    EXPECT_EQ(obd->ecuManager()->ecus().size(), 2u);

    disconnectTask(manager);
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(terminalSpeed(), B38400);
}

TEST_F(SerialConnectivityE2e, AManualRateTheAdapterDoesNotSpeakFails)
{
    options->setSerialDevice(std::make_shared<SerialDeviceModel>(server.path(), 9600, 0, "adapter"));
    auto failure = std::dynamic_pointer_cast<BusConnectionFailure>(connectTask(manager));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, "Failed to find working baudrate");
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(terminalSpeed(), B38400);
}
