/*
 * Checks what BaseService offers to derived services: the cached unit system, the current ECU and
 * the connection state. ProbeService makes these members public, and a test facade supplies the
 * settings, the store and the proxy. A service takes the stored unit system when it is built and
 * renews it on that setting's event, while the ECU and the connection state follow open() and
 * close() of the facade.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fakeecu.h"
#include "obd/services/baseservice.h"
#include "obd/services/connectionservice.h"
#include "testfacade.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::TestFacade;

namespace {

class ProbeService : public BaseService {
public:
    using BaseService::BaseService;
    using BaseService::currentEcu;
    using BaseService::isConnected;
    using BaseService::unitSystem;
};

struct BaseServiceTest : ::testing::Test {
    std::shared_ptr<TestFacade> facade = std::make_shared<TestFacade>();
    // Built from the facade, so it has to be declared after it: members are initialised in the
    // order of declaration.
    std::shared_ptr<IConnectionService> connection = ConnectionServiceBuilder::create(facade);
};

TEST_F(BaseServiceTest, StartsWithTheStoredUnitSystemAndFollowsOnlyItsEvent)
{
    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    auto imperial = std::make_unique<ProbeService>(facade, connection);
    EXPECT_EQ(imperial->unitSystem(), UNIT_SYSTEM_IMPERIAL);
    facade->settings()->setUnitSystem(UNIT_SYSTEM_METRIC);
    auto metric = std::make_unique<ProbeService>(facade, connection);

    // Another setting leaves the cache alone, even when the store changed
    // behind the settings' back.
    facade->store().setInt("common/unitsystem", 1);
    // A service that read the store again on this event would pick up the value just written
    // there, so both must still report metric.
    facade->settings()->setVehicleWeight(900);
    EXPECT_EQ(imperial->unitSystem(), UNIT_SYSTEM_METRIC);
    EXPECT_EQ(metric->unitSystem(), UNIT_SYSTEM_METRIC);

    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    EXPECT_EQ(imperial->unitSystem(), UNIT_SYSTEM_IMPERIAL);
    EXPECT_EQ(metric->unitSystem(), UNIT_SYSTEM_IMPERIAL);

    // A destroyed service has left the settings' listeners.
    imperial.reset();
    // The remaining service must still hear the event, and a listener entry left behind by the
    // destroyed one would be called here.
    facade->settings()->setUnitSystem(UNIT_SYSTEM_METRIC);
    EXPECT_EQ(metric->unitSystem(), UNIT_SYSTEM_METRIC);
}

TEST_F(BaseServiceTest, CurrentEcuAndConnectionFollowTheFacade)
{
    facade->proxy().addEcu(std::make_shared<FakeEcu>(0x7E8));
    ProbeService service(facade, connection);
    // The proxy already has an ECU, but it does not become current until the facade is opened.
    EXPECT_FALSE(service.currentEcu());
    EXPECT_FALSE(service.isConnected());
    facade->open();
    ASSERT_TRUE(service.currentEcu());
    EXPECT_EQ(service.currentEcu()->id(), 0x7E8u);
    EXPECT_TRUE(service.isConnected());
    facade->close();
    EXPECT_FALSE(service.currentEcu());
    EXPECT_FALSE(service.isConnected());
}

} // namespace
