/*
 * Tests that facades built over one settings store have managers and notifiers of their own yet
 * share the stored settings, and what happens when a facade is destroyed. The destruction is
 * watched through a phase listener and through the process-wide dispatcher, which must lose its
 * worker along with the facade.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakeobdproxy.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/obdtorvane.h"

using namespace obd;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;
using obd::test::MemorySettings;

namespace {

class PhaseJournal : public IConnectionPhaseListener {
public:
    std::vector<ConnectionPhase> phases;
    void onPhaseChanged(ConnectionPhase phase) override { phases.push_back(phase); }
};

class Idle : public IDispatchable {
public:
    void update(const std::shared_ptr<IObdProxy>&) override {}
};

TEST(ObdTorvane, BuildsIndependentFacadesOverTheStore)
{
    auto store = std::make_shared<MemorySettings>();
    auto first = ObdTorvaneBuilder::create(store);
    auto second = ObdTorvaneBuilder::create(store);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->connectionManager(), second->connectionManager());
    EXPECT_NE(first->ecuManager(), second->ecuManager());
    EXPECT_NE(first->connectionNotifier(), second->connectionNotifier());
    // Repeated calls give the same manager, so the inequalities above compare facades and not
    // freshly made objects.
    EXPECT_EQ(first->connectionManager(), first->connectionManager());
    EXPECT_TRUE(first->connectionManager()->proxy());
    EXPECT_FALSE(first->connectionNotifier()->isConnected());

    // The typed settings write through to the given store.
    first->settings()->setVehicleWeight(1234);
    int weight = 0;
    EXPECT_TRUE(store->getInt("common/vehicleweight", weight));
    EXPECT_EQ(weight, 1234);
    EXPECT_EQ(second->settings()->vehicleWeight(), 1234);
}

TEST(ObdTorvane, DestructionReportsTheCloseAndCancelsTheDispatcher)
{
    LogCapture log;
    auto facade = ObdTorvaneBuilder::create(std::make_shared<MemorySettings>());
    // Held beyond the life of the facade, because the listener is still removed from it after the
    // reset.
    auto manager = facade->connectionManager();
    PhaseJournal journal;
    manager->addPhaseListener(&journal);

    // A worker runs for an enabled proxy; once it runs, items are queued
    // whatever the proxy's state.
    auto proxy = std::make_shared<FakeObdProxy>();
    Dispatcher::getInstance().setProxy(proxy);
    auto item = std::make_shared<Idle>();
    ASSERT_TRUE(Dispatcher::getInstance().update(item));
    proxy->setEnabled(false);
    // Acceptance with a disabled proxy proves that a worker is running, so the refusal after the
    // reset shows that it has ended.
    ASSERT_TRUE(Dispatcher::getInstance().update(item));

    facade.reset();
    EXPECT_EQ(journal.phases, (std::vector<ConnectionPhase>{CONNECTION_PHASE_CLOSED}));
    // The worker is gone: a new item needs an enabled proxy again.
    log.clear();
    EXPECT_FALSE(Dispatcher::getInstance().update(item));
    EXPECT_EQ(log.count("Proxy not connected"), 1);
    // The journal is a local object registered by plain pointer, so it is taken out before it goes
    // out of scope.
    manager->removePhaseListener(&journal);
}

} // namespace
