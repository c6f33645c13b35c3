// One serial connection end to end: the real serial bus and its threads,
// the baud-rate search, the bridge library and the OBD library as the
// program uses them, against the simulated adapter on a pseudo-terminal
// (power-up rate 38400; the terminal garbles traffic while the speed that
// the bus sets differs from the adapter's).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "recordingsettings.h"
#include "scriptedconnection.h"
#include "servers.h"
#include "transport/connection.h"
#include "transport/posix/serialbus.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class SerialE2e : public testing::Test {
protected:
    SerialE2e()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start();
        obd = obd::ObdTorvaneBuilder::create(std::make_shared<MemorySettings>());
    }

    // The speed the terminal runs at (every open shares its settings).
    speed_t terminalSpeed()
    {
        const int fd = ::open(server.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        termios t{};
        ::tcgetattr(fd, &t);
        ::close(fd);
        return cfgetospeed(&t);
    }

    std::unique_ptr<Connection> makeConnection(std::shared_ptr<SerialDeviceModel> device,
                                               const std::shared_ptr<RecordingObserver>& observer)
    {
        return std::make_unique<Connection>(std::make_shared<SerialBus>(std::move(device)), observer,
                                            obd->connectionManager());
    }

    elmsim::PtyServer server;
    std::shared_ptr<obd::IObdTorvane> obd;
};

} // namespace

TEST_F(SerialE2e, TheRateSearchFindsTheAdapterRaisesTheRateAndConnects)
{
    auto observer = std::make_shared<RecordingObserver>();
    auto connection = makeConnection(std::make_shared<SerialDeviceModel>(server.path(), "adapter"), observer);
    ASSERT_EQ(connection->open(obd::DLP_AUTOMATIC), nullptr);
    EXPECT_EQ(observer->calls(), (std::vector<std::string>{"phase 1", "phase 2", "phase 3", "phase 4", "connected"}));
    EXPECT_EQ(connection->phase(), obd::CONNECTION_PHASE_VEHICLE_CONNECTED);
    EXPECT_EQ(terminalSpeed(), B115200);
    EXPECT_EQ(server.engine().baudRate(), 115200);
    EXPECT_EQ(obd->ecuManager()->ecus().size(), 2u);

    connection->close();
    EXPECT_EQ(observer->calls().back(), "disconnected");
    EXPECT_EQ(terminalSpeed(), B38400); // the port's own settings are back
}

TEST_F(SerialE2e, AManualRateTheAdapterDoesNotSpeakFailsAndRestoresThePort)
{
    LogCapture log;
    auto observer = std::make_shared<RecordingObserver>();
    auto connection = makeConnection(std::make_shared<SerialDeviceModel>(server.path(), 9600, 0, "adapter"), observer);
    auto failure = std::dynamic_pointer_cast<BusConnectionFailure>(connection->open(obd::DLP_AUTOMATIC));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, 1);
    EXPECT_EQ(failure->text, "Failed to find working baudrate");
    EXPECT_EQ(terminalSpeed(), B38400);
    EXPECT_EQ(log.count("Configure failed"), 1);
    EXPECT_FALSE(obd->connectionManager()->isConnected());
}
