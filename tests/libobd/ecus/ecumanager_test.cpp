/*
 * Drives an EcuManager through connection phases and checks its ECU list, its current ECU and the
 * events it raises. The fixture's fake proxy holds the ECUs 0x7E8 and 0x7E9; the vehicle-connected
 * phase, sent through the notifier, makes the manager take them over, and the closed phase empties
 * it again. A recorder registered as listener keeps the events in order, so tests compare whole
 * sequences. The last test mixes phase changes, selections and reads on three threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "obd/ecus/ecumanager.h"
#include "obd/services/connectionnotifier.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;

namespace {

class EventRecorder : public vantrel::IEventListener<EcuManagerEvent> {
public:
    std::vector<EcuManagerEvent> events;
    void onEvent(const EcuManagerEvent& event) override { events.push_back(event); }
};

struct EcuManagerTest : ::testing::Test {
    std::shared_ptr<FakeObdProxy> proxy = std::make_shared<FakeObdProxy>();
    // Declared before the manager: members end in reverse order, so the notifier still exists when
    // the manager leaves it.
    ConnectionNotifier notifier;
    std::shared_ptr<EcuManager> manager;
    EventRecorder recorder;

    EcuManagerTest()
    {
        proxy->addEcu(std::make_shared<FakeEcu>(FakeEcu(0x7E8).setName("ECM").setDescription("Engine")));
        proxy->addEcu(std::make_shared<FakeEcu>(FakeEcu(0x7E9).setName("TCM").setDescription("Transmission")));
        manager = std::make_shared<EcuManager>(&notifier, proxy);
        manager->addListener(&recorder);
    }
    ~EcuManagerTest() override
    {
        // The recorder is destroyed before the manager, so it must be unregistered here; the check
        // covers a test that has reset the manager.
        if (manager) {
            manager->removeListener(&recorder);
        }
    }

    // 0 means no current ECU. The manager is asked twice, so this suits only tests in which no
    // other thread changes the ECU.
    EcuId current() { return manager->currentEcu() ? manager->currentEcu()->id() : 0; }
};

TEST_F(EcuManagerTest, OpeningTakesTheProxysEcusAndTheFirstAsCurrent)
{
    EXPECT_FALSE(manager->currentEcu());
    EXPECT_TRUE(manager->ecus().empty());
    notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);

    // The 5 put in beforehand shows that ecuIds() appends and does not clear the vector.
    std::vector<EcuId> ids{5};
    manager->ecuIds(ids);
    EXPECT_EQ(ids, (std::vector<EcuId>{5, 0x7E8, 0x7E9}));
    EXPECT_EQ(manager->ecus().size(), 2u);
    EXPECT_EQ(current(), 0x7E8u);
    EXPECT_EQ(recorder.events,
              (std::vector<EcuManagerEvent>{ECU_MANAGER_ECUS_CHANGED, ECU_MANAGER_CURRENT_ECU_CHANGED}));
    EXPECT_EQ(manager->ecuName(0x7E9), "TCM");
    EXPECT_EQ(manager->ecuDescription(0x7E9), "Transmission");
    EXPECT_EQ(manager->ecuName(0x7EA), "");
    EXPECT_EQ(manager->ecuDescription(0x7EA), "");
}

TEST_F(EcuManagerTest, SelectingRaisesOnlyTheCurrentEcuEvent)
{
    notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
    recorder.events.clear();
    manager->selectEcu(0x7E9);
    EXPECT_EQ(current(), 0x7E9u);
    // Selecting the ECU that is already current raises the event again, hence three events for
    // three calls.
    manager->selectEcu(0x7E9);
    EXPECT_EQ(current(), 0x7E9u);
    // An id outside the list leaves no current ECU.
    manager->selectEcu(0x123);
    EXPECT_FALSE(manager->currentEcu());
    EXPECT_EQ(recorder.events, std::vector<EcuManagerEvent>(3, ECU_MANAGER_CURRENT_ECU_CHANGED));
    EXPECT_EQ(manager->ecus().size(), 2u);
}

TEST_F(EcuManagerTest, ClosingEmptiesListAndCurrent)
{
    notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
    recorder.events.clear();
    notifier.onPhaseChanged(CONNECTION_PHASE_CLOSED);
    EXPECT_FALSE(manager->currentEcu());
    EXPECT_TRUE(manager->ecus().empty());
    EXPECT_EQ(recorder.events,
              (std::vector<EcuManagerEvent>{ECU_MANAGER_ECUS_CHANGED, ECU_MANAGER_CURRENT_ECU_CHANGED}));
    // Selecting without a list finds nothing.
    manager->selectEcu(0x7E8);
    EXPECT_FALSE(manager->currentEcu());
}

TEST_F(EcuManagerTest, OpeningWithoutEcusLeavesNoCurrent)
{
    auto empty = std::make_shared<FakeObdProxy>();
    ConnectionNotifier other;
    EcuManager bare(&other, empty);
    other.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
    EXPECT_FALSE(bare.currentEcu());
    EXPECT_TRUE(bare.ecus().empty());
}

TEST_F(EcuManagerTest, DestroyedManagerLeavesTheNotifier)
{
    // Must come before the reset, as the fixture's destructor skips a null manager.
    manager->removeListener(&recorder);
    manager.reset();
    // A manager still registered would be called after its end here.
    notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
    notifier.onPhaseChanged(CONNECTION_PHASE_CLOSED);
}

// Services read the current ECU on their threads while the connecting thread
// and the GUI replace it: every read sees a whole pointer (the thread
// sanitizer run checks the access).
TEST_F(EcuManagerTest, CurrentEcuIsSafeToReadWhileItChanges)
{
    // The recorder's vector has no lock, and events would now come from two threads.
    manager->removeListener(&recorder);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            // One call serves both the null test and the id checks; a second call could already
            // return null.
            if (auto ecu = manager->currentEcu()) {
                EXPECT_TRUE(ecu->id() == 0x7E8 || ecu->id() == 0x7E9);
            }
            std::vector<EcuId> ids;
            manager->ecuIds(ids);
            // A size of 1 would be a half-built list. The vector is new in each round because ids
            // are appended.
            EXPECT_TRUE(ids.empty() || ids.size() == 2);
            manager->ecuName(0x7E8);
        }
    });
    std::thread selector([&] {
        for (int i = 0; i < 2000; ++i) {
            manager->selectEcu(i % 2 ? 0x7E9 : 0x7E8);
        }
    });
    for (int i = 0; i < 500; ++i) {
        notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
        notifier.onPhaseChanged(CONNECTION_PHASE_CLOSED);
    }
    selector.join();
    // The reader loops until this is set, so joining it earlier would never return.
    stop = true;
    reader.join();
}

} // namespace
