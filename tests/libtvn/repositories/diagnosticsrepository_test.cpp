// The diagnostics repository over a fake diagnostics service: readiness of
// this cycle read after since-reset, oxygen-sensor refreshes, the vehicle
// operation records, and empty answers that are not kept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeservices.h"
#include "tvn/diagnosticsrepository.h"

namespace tvn {
namespace {

using Strings = std::vector<std::string>;

// Google Test builds a new fixture object for every test, so call counts start from zero and no
// cached answer passes from one test to the next.
class DiagnosticsRepositoryTest : public ::testing::Test {
protected:
    // The members below are initialised in their order of declaration before this body runs, so
    // the repository must stay last and already exists when the lists are filled in. That works
    // because it shares the fake by pointer and sees later changes to it.
    DiagnosticsRepositoryTest()
    {
        connection->setConnected(true);
        diagnostics->sinceReset = test::Opaques<obd::ReadinessMonitorDataModel>(4);
        diagnostics->thisCycle = test::Opaques<obd::ReadinessMonitorDataModel>(4);
    }

    std::shared_ptr<test::FakeConnectionService> connection = std::make_shared<test::FakeConnectionService>();
    std::shared_ptr<test::FakeDiagnosticsService> diagnostics = std::make_shared<test::FakeDiagnosticsService>();
    DiagnosticsRepository repository{connection, diagnostics};
};

TEST_F(DiagnosticsRepositoryTest, ThisCycleReadsSinceResetFirstAndOnlyOnce)
{
    bool ok = false;
    EXPECT_EQ(repository.getReadinessMonitorsThisCycle(false, &ok), diagnostics->thisCycle);
    EXPECT_TRUE(ok);
    // Only this cycle was requested, yet the repository fetched since-reset by itself and did so
    // first. Both answers are kept, which is why the repeat below leaves the total at 2.
    EXPECT_EQ(diagnostics->order(), (Strings{"sinceReset", "thisCycle"}));
    repository.getReadinessMonitorsThisCycle(false);
    EXPECT_EQ(diagnostics->totalCalls(), 2) << "a repeat asks nothing";

    // A refresh of this cycle does not reach the cached since-reset list.
    repository.getReadinessMonitorsThisCycle(true);
    EXPECT_EQ(diagnostics->order(), (Strings{"sinceReset", "thisCycle", "thisCycle"}));
    EXPECT_EQ(repository.getReadinessMonitorsSinceReset(false), diagnostics->sinceReset);
    EXPECT_EQ(diagnostics->calls("sinceReset"), 1);
}

TEST_F(DiagnosticsRepositoryTest, AnEmptySinceResetListIsAFailedReadAskedForAgain)
{
    diagnostics->sinceReset.clear();
    // The flag starts with the opposite of the expected result, so the check shows that the call
    // wrote to it.
    bool ok = true;
    EXPECT_TRUE(repository.getReadinessMonitorsSinceReset(false, &ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    repository.getReadinessMonitorsThisCycle(false, &ok);
    EXPECT_FALSE(ok) << "this cycle cannot be judged without since-reset";
    repository.getReadinessMonitorsThisCycle(false);
    // One read comes from the direct call and one from each of the two this-cycle calls, 3 in all:
    // an empty since-reset list is not kept, so both had to ask for it again, and both stopped
    // before this cycle was fetched.
    EXPECT_EQ(diagnostics->calls("sinceReset"), 3);
    EXPECT_EQ(diagnostics->calls("thisCycle"), 0) << "this cycle cannot be judged without since-reset";

    diagnostics->change([](auto& fake) { fake.sinceReset = test::Opaques<obd::ReadinessMonitorDataModel>(3); });
    EXPECT_EQ(repository.getReadinessMonitorsSinceReset(false, &ok).size(), 3u);
    EXPECT_TRUE(ok);
}

TEST_F(DiagnosticsRepositoryTest, EmptyAnswersAreNotKeptAndTheFlagKeepsOnlyComplete)
{
    // Monitors, counters, locations and this cycle: an empty answer is asked for again.
    for (int i = 0; i < 2; ++i) {
        repository.getDiagnosticMonitors(false);
        repository.getPerformanceCounters(false);
        repository.getOxygenSensorLocations(false);
        EXPECT_FALSE(repository.areOxygenSensorMonitorsComplete(false));
    }
    for (const char* name : {"monitors", "counters", "locations", "complete"})
        EXPECT_EQ(diagnostics->calls(name), 2) << name;

    diagnostics->change([](auto& fake) {
        fake.monitors = test::Opaques<obd::DiagnosticMonitorDataModel>(2);
        fake.locations = {obd::OxygenSensorLocation(0), obd::OxygenSensorLocation(1)};
        fake.complete = true;
    });
    // The first pass reads the new answers and keeps them, the second is served from the cache.
    // With the two empty reads from before that makes 2 + 1 = 3 calls. Counters are left out since
    // the fake still has none.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(repository.getDiagnosticMonitors(false).size(), 2u);
        EXPECT_EQ(repository.getOxygenSensorLocations(false).size(), 2u);
        EXPECT_TRUE(repository.areOxygenSensorMonitorsComplete(false));
    }
    for (const char* name : {"monitors", "locations", "complete"})
        EXPECT_EQ(diagnostics->calls(name), 3) << name;
}

TEST_F(DiagnosticsRepositoryTest, AFailedReadSaysSoAndIsNotKept)
{
    diagnostics->monitors = test::Opaques<obd::DiagnosticMonitorDataModel>(1);
    diagnostics->counters = test::Opaques<obd::PerformanceCounterDataModel>(2);
    diagnostics->oxygen[obd::OSL_B1S1] = test::Opaques<obd::OxygenSensorMonitorDataModel>(1);
    // The fake now reports failure although its lists are filled, so these reads return data and a
    // false flag at once. Callers therefore cannot take a non-empty list as proof of a complete
    // read.
    diagnostics->reads = false;
    bool monitors = true;
    bool counters = true;
    bool oxygen = true;
    // What could be read is handed on, but not kept.
    EXPECT_EQ(repository.getDiagnosticMonitors(false, &monitors).size(), 1u);
    EXPECT_EQ(repository.getPerformanceCounters(false, &counters).size(), 2u);
    EXPECT_EQ(repository.getOxygenSensorMonitors(obd::OSL_B1S1, false, &oxygen).size(), 1u);
    EXPECT_FALSE(monitors);
    EXPECT_FALSE(counters);
    EXPECT_FALSE(oxygen);

    diagnostics->change([](auto& fake) { fake.reads = true; });
    repository.getDiagnosticMonitors(false, &monitors);
    repository.getPerformanceCounters(false, &counters);
    repository.getOxygenSensorMonitors(obd::OSL_B1S1, false, &oxygen);
    EXPECT_TRUE(monitors && counters && oxygen);
    EXPECT_EQ(diagnostics->calls("monitors"), 2);
    EXPECT_EQ(diagnostics->calls("counters"), 2);
    EXPECT_EQ(diagnostics->calls("oxygen"), 2);
    // Now kept: a cached answer is a read one.
    repository.getDiagnosticMonitors(false, &monitors);
    EXPECT_TRUE(monitors);
    EXPECT_EQ(diagnostics->calls("monitors"), 2);
}

// The readiness lists, the monitor results and the counters read before are
// no longer what the car holds once a refresh failed: the next call asks the
// car again, and fails as well.
TEST_F(DiagnosticsRepositoryTest, AFailedRefreshLeavesNoEarlierAnswer)
{
    using Get = size_t (*)(DiagnosticsRepository&, bool, bool*);
    // Captureless lambdas convert to plain function pointers, so a row can hold both how to fetch
    // a list and how to make its read fail. Readiness lists fail by being emptied, monitors and
    // counters by the fake's reads flag. The name is also the key for the fake's call counter, so
    // it must match the spelling used there.
    const struct {
        const char* name;
        Get get;
        void (*fail)(test::FakeDiagnosticsService&);
    } lists[] = {
        {"sinceReset",
         [](DiagnosticsRepository& r, bool refresh, bool* ok) {
             return r.getReadinessMonitorsSinceReset(refresh, ok).size();
         },
         [](test::FakeDiagnosticsService& fake) { fake.sinceReset.clear(); }},
        {"thisCycle",
         [](DiagnosticsRepository& r, bool refresh, bool* ok) {
             return r.getReadinessMonitorsThisCycle(refresh, ok).size();
         },
         [](test::FakeDiagnosticsService& fake) { fake.thisCycle.clear(); }},
        {"monitors",
         [](DiagnosticsRepository& r, bool refresh, bool* ok) { return r.getDiagnosticMonitors(refresh, ok).size(); },
         [](test::FakeDiagnosticsService& fake) { fake.reads = false; }},
        {"counters",
         [](DiagnosticsRepository& r, bool refresh, bool* ok) { return r.getPerformanceCounters(refresh, ok).size(); },
         [](test::FakeDiagnosticsService& fake) { fake.reads = false; }},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        // A new fake and repository per row keep one row's counts and failure out of the next.
        auto fake = std::make_shared<test::FakeDiagnosticsService>();
        fake->sinceReset = test::Opaques<obd::ReadinessMonitorDataModel>(4);
        fake->thisCycle = test::Opaques<obd::ReadinessMonitorDataModel>(4);
        fake->monitors = test::Opaques<obd::DiagnosticMonitorDataModel>(2);
        fake->counters = test::Opaques<obd::PerformanceCounterDataModel>(2);
        DiagnosticsRepository fresh{connection, fake};
        bool ok = false;
        ASSERT_GT(list.get(fresh, false, &ok), 0u);
        ASSERT_TRUE(ok);
        fake->change(list.fail);
        ok = true;
        list.get(fresh, true, &ok);
        EXPECT_FALSE(ok);
        ok = true;
        // No refresh is requested here. A repository that fell back on the earlier list would
        // answer with a true flag; a false one shows that the list was dropped when the refresh
        // failed.
        list.get(fresh, false, &ok);
        EXPECT_FALSE(ok);
        // First read, failed refresh and failed retry make 3.
        EXPECT_EQ(fake->calls(list.name), 3);
    }
}

TEST_F(DiagnosticsRepositoryTest, OxygenSensorLocationsOfAFailedReadAreNotKept)
{
    diagnostics->locations = {obd::OSL_B1S1};
    diagnostics->reads = false;
    bool ok = true;
    EXPECT_EQ(repository.getOxygenSensorLocations(false, &ok).size(), 1u);
    EXPECT_FALSE(ok);

    diagnostics->change([](auto& fake) {
        fake.reads = true;
        fake.locations = {obd::OSL_B1S1, obd::OSL_B1S2};
    });
    for (int i = 0; i < 2; ++i) {
        ok = false;
        EXPECT_EQ(repository.getOxygenSensorLocations(false, &ok).size(), 2u);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(diagnostics->calls("locations"), 2) << "asked again after the failure, then kept";
}

TEST_F(DiagnosticsRepositoryTest, AnOxygenSensorRefreshForgetsEveryLocation)
{
    const auto first = obd::OxygenSensorLocation(0), second = obd::OxygenSensorLocation(4);
    diagnostics->oxygen[first] = test::Opaques<obd::OxygenSensorMonitorDataModel>(2);
    diagnostics->oxygen[second] = test::Opaques<obd::OxygenSensorMonitorDataModel>(3);
    repository.getOxygenSensorMonitors(first, false);
    repository.getOxygenSensorMonitors(second, false);
    repository.getOxygenSensorMonitors(second, false);
    EXPECT_EQ(diagnostics->calls("oxygen"), 2);
    repository.getOxygenSensorMonitors(first, true);
    // The second location was cached, yet it has to be read again: the refresh adds one call and
    // this adds another, 2 + 2 = 4.
    EXPECT_EQ(repository.getOxygenSensorMonitors(second, false).size(), 3u);
    EXPECT_EQ(diagnostics->calls("oxygen"), 4) << "the refresh of one location forgot the other";

    // Nothing was set for this location, so it yields an empty list, which is not cached: both
    // calls reach the service, 4 + 2 = 6.
    const auto missing = obd::OxygenSensorLocation(9);
    repository.getOxygenSensorMonitors(missing, false);
    repository.getOxygenSensorMonitors(missing, false);
    EXPECT_EQ(diagnostics->calls("oxygen"), 6) << "an empty location is asked for on every call";
}

TEST_F(DiagnosticsRepositoryTest, VehicleOperationDataHoldsTheRecordsGivenInOrder)
{
    // Four records are asked for in a fixed order. One that the car does not give is left out of
    // the result, so the list is empty rather than four null pointers.
    EXPECT_TRUE(repository.getVehicleOperationData(false).empty());
    EXPECT_EQ(diagnostics->order(), (Strings{"engineRunIdle", "distanceFuel", "pkeEoe", "psa"}));

    const auto engine = std::make_shared<obd::VehicleOperationDataModel>();
    const auto psa = std::make_shared<obd::VehicleOperationDataModel>();
    diagnostics->change([&](auto& fake) {
        fake.engineRunIdle = engine;
        fake.psa = psa;
    });
    // With the two middle records missing, psa moves up to directly behind engine; there are no
    // fixed slots.
    EXPECT_EQ(repository.getVehicleOperationData(false), (DiagnosticsRepository::VehicleOperationData{engine, psa}));
    // Two calls with four reads each make 8 here. The next call finds engineRunIdle and psa kept
    // and asks for distanceFuel and pkeEoe, which gives 10.
    const int calls = diagnostics->totalCalls();
    repository.getVehicleOperationData(false);
    EXPECT_EQ(diagnostics->totalCalls(), calls + 2) << "only the two missing records are asked for again";
}

TEST_F(DiagnosticsRepositoryTest, ADiagnosticsReadThatThrowsLeavesTheItemAndTheLockFree)
{
    const auto first = repository.getReadinessMonitorsSinceReset(false);
    diagnostics->throwOnce("sinceReset");
    // The exception passes through the repository to the caller. A lock still held at that point
    // would block the next call, and the test would hang instead of failing.
    EXPECT_THROW(repository.getReadinessMonitorsSinceReset(true), test::FakeFailure);
    EXPECT_EQ(repository.getReadinessMonitorsThisCycle(false).size(), 4u);
    EXPECT_EQ(repository.getReadinessMonitorsSinceReset(false), first);
}

} // namespace
} // namespace tvn
