/*
 * Checks the connection service from end to end: opening or closing the test facade and selecting
 * an ECU must reach the attached observers in a fixed order and change what the service answers.
 * The service is shared by its holders, so a test has to release every handle before another
 * facade can supply a new one. The later tests cover the order of destruction among service,
 * facade and observers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakedevice.h"
#include "fakeecu.h"
#include "obd/services/connectionservice.h"
#include "testfacade.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::TestFacade;

namespace {

class Observer : public vantrel::Observer<IConnectionServiceObserver> {
public:
    // Attaches on construction, so calls holds what happened from then on.
    explicit Observer(IConnectionService& service) { attachTo(&service); }
    std::vector<std::string> calls;
    void onConnectionOpened() override { calls.push_back("open"); }
    void onEcuChanged() override { calls.push_back("ecu"); }
    void onConnectionClosed() override { calls.push_back("close"); }
};

struct ConnectionServiceTest : ::testing::Test {
    std::shared_ptr<TestFacade> facade = std::make_shared<TestFacade>();

    ConnectionServiceTest()
    {
        // Only the first ECU has a standard description, so a change of selection can be seen in
        // what the service returns.
        facade->proxy().addEcu(std::make_shared<FakeEcu>(FakeEcu(0x7E8).setStandardDescription("EOBD (Europe)")));
        facade->proxy().addEcu(std::make_shared<FakeEcu>(0x7E9));
    }
};

TEST_F(ConnectionServiceTest, ObserversHearOpenEcuChangesAndClose)
{
    auto service = ConnectionServiceBuilder::create(facade);
    Observer observer(*service);
    EXPECT_FALSE(service->isConnected());

    facade->open();
    EXPECT_TRUE(service->isConnected());
    // The ECU manager's event of the opening comes before the service is told.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"open"}));
    // This selection causes the first "ecu" entry below; the second one comes from the close.
    facade->ecuManager()->selectEcu(0x7E9);
    facade->close();
    EXPECT_FALSE(service->isConnected());
    // The closing ECU event still comes while connected: just before the close.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"open", "ecu", "ecu", "close"}));

    observer.calls.clear();
    // Without a connection a selection is not passed on to the observers.
    facade->ecuManager()->selectEcu(0x7E8);
    EXPECT_TRUE(observer.calls.empty());
}

TEST_F(ConnectionServiceTest, OneServicePerProcessWhileHeld)
{
    auto other = std::make_shared<TestFacade>();
    auto first = ConnectionServiceBuilder::create(facade);
    auto second = ConnectionServiceBuilder::create(other);
    EXPECT_EQ(first.get(), second.get());
    // The second facade was not used: its phases reach no service.
    other->open();
    EXPECT_FALSE(first->isConnected());
    // Both handles point to the same service, so it ends only when the second one is released as
    // well.
    first.reset();
    second.reset();

    auto fresh = ConnectionServiceBuilder::create(other);
    EXPECT_TRUE(fresh->isConnected()) << "built from the other facade, whose proxy is enabled";
}

TEST_F(ConnectionServiceTest, ServiceBuiltDuringAConnectionStartsConnected)
{
    // The opening happens before the service exists, so it must take its state from the facade
    // instead of waiting for an event.
    facade->open();
    auto service = ConnectionServiceBuilder::create(facade);
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(service->standardDescription(), "EOBD (Europe)");
    facade->ecuManager()->selectEcu(0x7E9);
    EXPECT_EQ(service->standardDescription(), "");
    facade->close();
    EXPECT_EQ(service->standardDescription(), "");
}

TEST_F(ConnectionServiceTest, DeviceIsTheConnectionManagersAdapter)
{
    auto service = ConnectionServiceBuilder::create(facade);
    EXPECT_FALSE(service->device());
    auto device = std::make_shared<obd::test::FakeDevice>();
    // The device is set after the service was built, so the service has to look it up on the call
    // and not keep what it found at creation.
    facade->fakeConnectionManager().setDevice(device);
    EXPECT_EQ(service->device(), device);
}

TEST_F(ConnectionServiceTest, DestroyedServiceLeavesNotifierAndEcuManager)
{
    auto service = ConnectionServiceBuilder::create(facade);
    {
        Observer observer(*service);
    } // an observer that goes first detaches itself
    facade->open();
    service.reset();
    // A service still registered would be called after its end here.
    facade->ecuManager()->selectEcu(0x7E9);
    facade->close();
    // Only the fixture's own pointer is left, which shows that the destroyed service did not leave
    // a reference to the facade behind.
    EXPECT_TRUE(facade.use_count() == 1);
}

TEST_F(ConnectionServiceTest, ServiceGoingFirstIsForgottenByItsObservers)
{
    auto service = ConnectionServiceBuilder::create(facade);
    // Held by pointer so that the test can end the observer after the service, the reverse of the
    // usual scope order.
    auto observer = std::make_unique<Observer>(*service);
    service.reset();
    observer.reset(); // must not detach from the destroyed service
}

} // namespace
