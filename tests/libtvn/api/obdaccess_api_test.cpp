// Links against the shared bridge library alone: what the program takes of
// the OBD library through the bridge (its services, the library's log, two
// helpers, the serial speed search's adapter driver) is reachable and hands
// on the library's own answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memorysettings.h"
#include "obd/services/iconnectionmanager.h"
#include "tvn/connectionbridge.h"
#include "tvn/obdhelpers.h"
#include "tvn/obdservices.h"
#include "tvn/serialadapter.h"

TEST(ExportedApi, ServicesComeFromTheBridge)
{
    auto facade = tvn::CreateObdFacade(std::make_shared<obd::test::MemorySettings>());
    ASSERT_TRUE(facade);
    // A new facade on every call.
    EXPECT_NE(tvn::CreateObdFacade(std::make_shared<obd::test::MemorySettings>()), facade);
    const auto connection = tvn::GetConnectionService(facade);
    ASSERT_TRUE(connection);
    // The one connection service of the process, the same the library's own builder gives.
    EXPECT_EQ(tvn::GetConnectionService(facade), connection);
    EXPECT_EQ(obd::ConnectionServiceBuilder::create(facade), connection);
    EXPECT_FALSE(connection->isConnected());
    // A new ECU service on every call.
    const auto first = tvn::CreateEcuService(facade, connection);
    const auto second = tvn::CreateEcuService(facade, connection);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
}

TEST(ExportedApi, HelpersAreHandedOn)
{
    const struct {
        uint8_t id;
        const char* text;
    } ids[] = {{0x00, "$00"}, {0x0C, "$0C"}, {0xA6, "$A6"}, {0xFF, "$FF"}};
    for (const auto& each : ids)
        EXPECT_EQ(tvn::OidToString(each.id), each.text) << int(each.id);
    EXPECT_EQ(tvn::GetVehicleModelYear("1HGCM5F33LA000000"), 2020);
    EXPECT_EQ(tvn::GetVehicleModelYear("TOO SHORT"), 0);
    tvn::OpenObdLibrary("");
    tvn::CloseObdLibrary();
}

TEST(ExportedApi, SerialAdapterSendsNothingUntilAsked)
{
    class Listener : public obd::IConnectionPhaseListener {
    public:
        void onPhaseChanged(obd::ConnectionPhase) override {}
    } listener;
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    tvn::ConnectionBridge bridge(facade->connectionManager(), &listener);
    tvn::IReadableBridge& writeEnd = bridge;
    {
        tvn::SerialAdapter adapter(bridge.getConnection());
    }
    std::vector<uint8_t> sent;
    EXPECT_FALSE(writeEnd.read(sent));
    EXPECT_TRUE(sent.empty());
}
