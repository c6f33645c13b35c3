/*
 * Runs DiagnosticsService against a fake proxy whose answers are scripted per request, and checks
 * both the decoded records and the requests that were sent. A typical test declares what the ECU
 * supports, opens the service, scripts raw answers, fetches and compares. The dispatcher is a
 * process-wide object, so the fixture lends it the proxy in SetUp and takes it back in TearDown.
 * Throughout, an unsupported item must cost no request, and a failure must come back as an empty
 * result instead of an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ecutesting.h"
#include "fakeecu.h"
#include "logcapture.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/services/connectionservice.h"
#include "obd/services/diagnosticsservice.h"
#include "testfacade.h"
#include "virtualclock.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::LogCapture;
using obd::test::TestFacade;

namespace {

using Bytes = std::vector<uint8_t>;

// Monitor status bytes A to D of PIDs 0x01 and 0x41.
Bytes monitorStatus(uint8_t pid, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // 0x41 is the positive response to service 0x01, the service number plus 0x40. It stays the
    // same for both PIDs and is not to be confused with PID 0x41.
    return {0x41, pid, a, b, c, d};
}

// Turns the records into plain number pairs so that a whole list can be compared at once. In the
// expected values status 0 is complete, 1 not complete, 2 not enabled in this cycle and 3 not
// available.
std::vector<std::pair<int, int>> testsAndStatuses(const std::vector<std::shared_ptr<ReadinessMonitorDataModel>>& list)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& record : list) {
        out.emplace_back(record->test, record->status);
    }
    return out;
}

// The members depend on their order: the virtual clock is in place before anything else is built,
// and the connection service is created from the facade declared above it.
struct DiagnosticsServiceTest : ::testing::Test {
    // The fake answers at once; on virtual time a caller's wait for it never
    // expires however slowly the machine runs, and no keep-alive is sent.
    obd::test::ScopedVirtualClock time;
    std::shared_ptr<TestFacade> facade = std::make_shared<TestFacade>();
    std::shared_ptr<IConnectionService> connection = ConnectionServiceBuilder::create(facade);
    std::shared_ptr<FakeEcu> ecu = std::make_shared<FakeEcu>(0x7E8);

    void SetUp() override
    {
        // The dispatcher outlives each test, so it has to be pointed at the proxy of the current
        // facade.
        Dispatcher::getInstance().setProxy(facade->fakeProxy());
        facade->proxy().addEcu(ecu);
    }
    void TearDown() override
    {
        // Pending work is cancelled while the proxy is still set; only then is the pointer
        // cleared, so nothing of this test stays in the dispatcher for the next one.
        Dispatcher::getInstance().cancel();
        Dispatcher::getInstance().setProxy(nullptr);
        // A real ECU holds the proxy that holds it.
        facade->proxy().clearEcus();
    }

    // The library's own ECU in place of the fake, set up as the connection
    // does for a car that lists these service 01 PIDs and answers nothing
    // else.
    std::shared_ptr<Ecu> setUpRealEcu(std::initializer_list<int> pids)
    {
        // The fake has the same address, 0x7E8, and must go first so that only the real ECU stands
        // for it.
        facade->proxy().clearEcus();
        auto real = std::make_shared<Ecu>(0x7E8, DP_OBD, TP_CAN_11BIT, "ISO 15765-4 (CAN 11/500)", facade->fakeProxy());
        facade->proxy().addEcu(real);
        // Scripts one answer for each block of the PID walk, which is how init() learns the
        // supported PIDs. A listed PID whose own value is not scripted stays unanswered, and some
        // tests rely on that.
        for (const auto& [block, answer] : obd::test::Walk(pids)) {
            facade->proxy().script({0x01, static_cast<uint8_t>(block)}, {{0x7E8, answer}});
        }
        LogCapture log;
        // The proxy is enabled by hand just for init(), which has to send requests. The connection
        // itself is opened later by openService().
        facade->proxy().setEnabled(true);
        real->init(0);
        facade->proxy().setEnabled(false);
        return real;
    }
    std::shared_ptr<IDiagnosticsService> openService()
    {
        // The service is built before the facade opens, so it goes through the opening as a
        // long-lived service would. ECUs that should take part in the opening must be added before
        // this call.
        auto service = DiagnosticsServiceBuilder::create(facade, connection);
        facade->open();
        return service;
    }
    // The requests sent, without the dispatcher's keep-alive of an idle link.
    std::vector<Bytes> requests() const
    {
        std::vector<Bytes> out;
        for (const auto& exchange : facade->proxy().exchanges()) {
            // The filter goes by content, so a 01 00 request sent during an ECU's set-up is left
            // out as well.
            if (exchange.request != Bytes{0x01, 0x00}) {
                out.push_back(exchange.request);
            }
        }
        return out;
    }
};

TEST_F(DiagnosticsServiceTest, BuilderMakesANewServiceEachCall)
{
    // Both temporaries live until the comparison is done, so two different services cannot share
    // an address by chance.
    EXPECT_NE(DiagnosticsServiceBuilder::create(facade, connection),
              DiagnosticsServiceBuilder::create(facade, connection));
}

TEST_F(DiagnosticsServiceTest, ReadinessTestsPerIgnitionType)
{
    using V = std::vector<ReadinessMonitorTest>;
    // The order is part of the contract: three monitors common to both ignition types come first,
    // and later tests pick records by their position in this list.
    EXPECT_EQ(DiagnosticsService::readinessTests(IGNITION_SPARK),
              (V{RMT_MISFIRE, RMT_FUEL_SYSTEM, RMT_COMPREHENSIVE_COMPONENT, RMT_CATALYST, RMT_HEATED_CATALYST,
                 RMT_EVAPORATIVE_SYSTEM, RMT_SECONDARY_AIR_SYSTEM, RMT_GASOLINE_PARTICULATE_FILTER, RMT_OXYGEN_SENSOR,
                 RMT_OXYGEN_SENSOR_HEATER, RMT_EGR_VVT_SYSTEM_SPARK}));
    EXPECT_EQ(DiagnosticsService::readinessTests(IGNITION_COMPRESSION),
              (V{RMT_MISFIRE, RMT_FUEL_SYSTEM, RMT_COMPREHENSIVE_COMPONENT, RMT_NMHC_CATALYST, RMT_NOX_AFTERTREATMENT,
                 RMT_BOOST_PRESSURE, RMT_EXHAUST_GAS_SENSOR, RMT_PM_FILTER, RMT_EGR_VVT_SYSTEM_COMPRESSION}));
    // A value taken as neither ignition type still gets the three common monitors.
    EXPECT_EQ(DiagnosticsService::readinessTests(static_cast<IgnitionType>(2)),
              (V{RMT_MISFIRE, RMT_FUEL_SYSTEM, RMT_COMPREHENSIVE_COMPONENT}));
}

TEST_F(DiagnosticsServiceTest, ReadinessMonitorNames)
{
    // The index is the numeric value of the monitor, so the two "NA" entries at 3 and 18 must stay
    // in place. Dropping the first would shift Catalyst from 4 to 3.
    const std::vector<std::string> names = {
        "Misfire",
        "Fuel System",
        "Comprehensive Component",
        "NA",
        "Catalyst",
        "Heated Catalyst",
        "Evaporative System",
        "Secondary Air System",
        "Gasoline Particulate Filter",
        "Oxygen Sensor",
        "Oxygen Sensor Heater",
        "EGR and/or VVT System",
        "NMHC Catalyst",
        "NOx Aftertreatment",
        "Boost Pressure",
        "Exhaust Gas Sensor",
        "PM filter",
        "EGR and/or VVT System",
        "NA",
    };
    for (int test = 0; test < static_cast<int>(names.size()); ++test) {
        EXPECT_EQ(ReadinessMonitorName(static_cast<ReadinessMonitorTest>(test)), names[test]) << test;
        // The record looks up its own name from the monitor number; the caller passes just the
        // number and a status.
        EXPECT_EQ(ReadinessMonitorDataModel(static_cast<ReadinessMonitorTest>(test), 1).name, names[test]);
    }
}

TEST_F(DiagnosticsServiceTest, NothingIsSentWithoutAConnection)
{
    auto service = DiagnosticsServiceBuilder::create(facade, connection);
    // The ECU supports everything asked for below, so an empty result can come only from the
    // missing connection and not from missing support.
    ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x41})
        .addSupported(OBD_MODE_MONITOR_TESTS, {0x01})
        .addSupported(OBD_MODE_VEHICLE_INFORMATION, {0x08, 0x16, 0x17, 0x18, 0x19})
        .setOxygenSensorLocations({OSL_B1S1})
        .setSupportedTids(OSL_B1S1, {0x01});
    EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset().empty());
    EXPECT_TRUE(service->fetchReadinessMonitorsThisCycle().empty());
    EXPECT_TRUE(service->fetchDiagnosticMonitors().empty());
    EXPECT_TRUE(service->fetchPerformanceCounters().empty());
    EXPECT_TRUE(service->fetchOxygenSensorLocations().empty());
    EXPECT_TRUE(service->fetchOxygenSensorMonitors(OSL_B1S1).empty());
    EXPECT_FALSE(service->areOxygenSensorMonitorsComplete());
    // The vehicle operation calls return a single record, so "nothing" is a null pointer here and
    // not an empty list.
    EXPECT_EQ(service->fetchVodEngineRunIdleTime(), nullptr);
    EXPECT_EQ(service->fetchVodDistanceFuelUsed(), nullptr);
    EXPECT_EQ(service->fetchVodPkeEoe(), nullptr);
    EXPECT_EQ(service->fetchVodPsa(), nullptr);
    EXPECT_TRUE(requests().empty());

    // After a close as well.
    facade->open();
    facade->close();
    EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset().empty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(DiagnosticsServiceTest, ReadinessSinceResetSparkAndCompression)
{
    auto service = openService();
    // Misfire and catalyst available; misfire complete, catalyst not.
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x01, 0x01, 0x01)}});
    // Byte B is 0x01: bit 3 is clear, which selects spark ignition, bit 0 makes misfire available
    // and the clear bit 4 makes it complete, giving {0, 0}. Bit 0 is set in both C and D, so
    // catalyst is available but incomplete, giving {4, 1}. The rest have no availability bit and
    // get 3.
    EXPECT_EQ(testsAndStatuses(service->fetchReadinessMonitorsSinceReset()),
              (std::vector<std::pair<int, int>>{
                  {0, 0}, {1, 3}, {2, 3}, {4, 1}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {11, 3}}));
    const auto names = service->fetchReadinessMonitorsSinceReset();
    EXPECT_EQ(names[0]->name, "Misfire");
    EXPECT_EQ(names[3]->name, "Catalyst");

    // Compression ignition: NMHC catalyst (bit 0 of C) available and complete.
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x08, 0x01, 0x00)}});
    // B is 0x08: bit 3 selects compression ignition, and the clear low bits leave the three common
    // monitors unavailable. Bit 0 of C now stands for monitor 12 instead of 4, and the clear bit
    // in D makes it complete.
    EXPECT_EQ(testsAndStatuses(service->fetchReadinessMonitorsSinceReset()),
              (std::vector<std::pair<int, int>>{
                  {0, 3}, {1, 3}, {2, 3}, {12, 0}, {13, 3}, {14, 3}, {15, 3}, {16, 3}, {17, 3}}));
}

TEST_F(DiagnosticsServiceTest, ReadinessThisCycleAgainstTheSinceResetList)
{
    // PID 0x41 has to be listed as supported, or the this-cycle call would return an empty list
    // without asking.
    ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x01, 0x41});
    auto service = openService();
    // This cycle: misfire enabled and complete, catalyst enabled and not
    // complete, fuel system not enabled.
    facade->proxy().script({0x01, 0x41}, {{0x7E8, monitorStatus(0x41, 0x00, 0x01, 0x01, 0x01)}});

    // Before any since-reset call every test is not available.
    auto before = testsAndStatuses(service->fetchReadinessMonitorsThisCycle());
    // The list has its full length even when nothing is known of the ECU's monitors: 11 is the
    // number of spark monitors.
    ASSERT_EQ(before.size(), 11u);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](auto& p) { return p.second == 3; }));

    // Since reset: misfire, fuel system and catalyst supported.
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x03, 0x01, 0x00)}});
    ASSERT_EQ(service->fetchReadinessMonitorsSinceReset().size(), 11u);
    // Fuel system gets 2 because its bit is set in the since-reset B, 0x03, but not in this
    // cycle's B, 0x01. Comprehensive component is in neither and stays 3, so the since-reset list
    // is what separates "not enabled" from "not available".
    EXPECT_EQ(testsAndStatuses(service->fetchReadinessMonitorsThisCycle()),
              (std::vector<std::pair<int, int>>{
                  {0, 0}, {1, 2}, {2, 3}, {4, 1}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {11, 3}}));

    // A failed since-reset call keeps the list.
    facade->proxy().script({0x01, 0x01}, {}, TR_TIMEOUT);
    EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset().empty());
    // Had the failure dropped the stored list, fuel system would be back at 3, as it was before
    // the first since-reset call.
    EXPECT_EQ(service->fetchReadinessMonitorsThisCycle()[1]->status, 2);
}

// Only another ECU answers: the current ECU's readiness is not known, which
// is a failure, never a list of monitors "not available".
TEST_F(DiagnosticsServiceTest, ReadinessOfTheCurrentEcuOnlyFromItsOwnAnswer)
{
    auto other = std::make_shared<FakeEcu>(0x7E9);
    ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x01, 0x41});
    other->addSupported(OBD_MODE_CURRENT_DATA, {0x01, 0x41});
    facade->proxy().addEcu(other);
    auto service = openService();
    facade->proxy().script({0x01, 0x01}, {{0x7E9, monitorStatus(0x01, 0x00, 0x01, 0x01, 0x00)}});
    facade->proxy().script({0x01, 0x41}, {{0x7E9, monitorStatus(0x41, 0x00, 0x01, 0x01, 0x00)}});
    // The flag is set to the opposite of what is expected before the call, so a call that forgets
    // to write it fails the test.
    bool ok = true;
    EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset(&ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(service->fetchReadinessMonitorsThisCycle(&ok).empty());
    EXPECT_FALSE(ok);

    // Its own answer is read, and says so.
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x01, 0x01, 0x00)}});
    facade->proxy().script({0x01, 0x41}, {{0x7E8, monitorStatus(0x41, 0x00, 0x01, 0x01, 0x00)}});
    EXPECT_EQ(service->fetchReadinessMonitorsSinceReset(&ok).size(), 11u);
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(service->fetchReadinessMonitorsThisCycle(&ok).size(), 11u);
    EXPECT_TRUE(ok);
    // A failed request says so too.
    facade->proxy().script({0x01, 0x01}, {}, TR_TIMEOUT);
    EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(DiagnosticsServiceTest, ReadinessThisCycleWithoutPid41SendsNothing)
{
    // Only PID 0x01 is supported, so there is no this-cycle status to ask for.
    ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x01});
    auto service = openService();
    bool ok = false;
    EXPECT_TRUE(service->fetchReadinessMonitorsThisCycle(&ok).empty());
    EXPECT_TRUE(ok) << "no monitors of this cycle is an answer, not a failure";
    EXPECT_TRUE(requests().empty());
}

// The this-cycle list is judged against the since-reset list of the same ECU
// on the same connection only.
TEST_F(DiagnosticsServiceTest, ReadinessThisCycleNeverUsesAnotherEcusOrCarsList)
{
    auto other = std::make_shared<FakeEcu>(0x7E9);
    ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x01, 0x41});
    other->addSupported(OBD_MODE_CURRENT_DATA, {0x01, 0x41});
    facade->proxy().addEcu(other);
    auto service = openService();
    // Both ECUs answer the same request, so the service has to choose the answer by the address of
    // the selected ECU.
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x01, 0x01, 0x00)},
                                          {0x7E9, monitorStatus(0x01, 0x00, 0x01, 0x01, 0x00)}});
    facade->proxy().script({0x01, 0x41}, {{0x7E8, monitorStatus(0x41, 0x00, 0x00, 0x00, 0x00)},
                                          {0x7E9, monitorStatus(0x41, 0x00, 0x00, 0x00, 0x00)}});
    ASSERT_FALSE(service->fetchReadinessMonitorsSinceReset().empty());
    // Misfire was available since reset, but its bit is clear in this cycle, hence 2. The same
    // scripts stay in force below, so a 3 can come only from a missing since-reset list.
    EXPECT_EQ(service->fetchReadinessMonitorsThisCycle()[0]->status, 2);

    // Another ECU of the same car: its own list is not known yet.
    facade->ecuManager()->selectEcu(0x7E9);
    auto otherList = service->fetchReadinessMonitorsThisCycle();
    ASSERT_EQ(otherList.size(), 11u);
    EXPECT_TRUE(std::all_of(otherList.begin(), otherList.end(), [](auto& r) { return r->status == 3; }));
    ASSERT_FALSE(service->fetchReadinessMonitorsSinceReset().empty());
    // The second ECU now has a list of its own, and its misfire moves from 3 to 2.
    EXPECT_EQ(service->fetchReadinessMonitorsThisCycle()[0]->status, 2);

    // Back to the first ECU: its list was kept.
    facade->ecuManager()->selectEcu(0x7E8);
    // No since-reset call is made after switching back, so the 2 proves that the lists are kept
    // per ECU and not just for the latest one.
    EXPECT_EQ(service->fetchReadinessMonitorsThisCycle()[0]->status, 2);

    // Another car on a new connection answers with the same address.
    facade->close();
    facade->proxy().clearEcus();
    // The address equals that of the first car's ECU, so a list stored by address alone and kept
    // over the close would be applied to the wrong car.
    auto nextCar = std::make_shared<FakeEcu>(0x7E8);
    nextCar->addSupported(OBD_MODE_CURRENT_DATA, {0x01, 0x41});
    facade->proxy().addEcu(nextCar);
    facade->open();
    auto nextList = service->fetchReadinessMonitorsThisCycle();
    ASSERT_EQ(nextList.size(), 11u);
    EXPECT_TRUE(std::all_of(nextList.begin(), nextList.end(), [](auto& r) { return r->status == 3; }));
}

TEST_F(DiagnosticsServiceTest, DiagnosticMonitorsSkipAnnouncementsAndFailedMonitors)
{
    // IDs 0x00 and 0x20 only announce which monitors exist. The other three are monitors to be
    // read.
    ecu->addSupported(OBD_MODE_MONITOR_TESTS, {0x00, 0x01, 0x20, 0x21, 0x35});
    auto service = openService();
    // After the 0x46 come records of nine bytes: monitor, test, scaling, then value, minimum and
    // maximum as two-byte words. The first test has 5 within 0 to 10 and passes; the second has
    // 0x0B, which is 11, and fails above the maximum of 10.
    facade->proxy().script({0x06, 0x01}, {{0x7E8,
                                           {0x46, 0x01, 0x0B, 0x24, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x0C,
                                            0x24, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x0A}}});
    // Catalyst: a test that has not run (temperature scaling, zero words)
    // and one with an unknown scaling.
    facade->proxy().script({0x06, 0x21},
                           {{0x7E8, {0x46, 0x21, 0x80, 0x16, 0, 0, 0, 0, 0, 0, 0x21, 0x81, 0x47, 0, 1, 0, 0, 0, 2}}});
    // 0x35 times out.
    LogCapture log;
    auto monitors = service->fetchDiagnosticMonitors();
    // The request for 0x35 is sent although it gets no answer, and the two announcements are not
    // asked for at all.
    EXPECT_EQ(requests(), (std::vector<Bytes>{{0x06, 0x01}, {0x06, 0x21}, {0x06, 0x35}}));
    // The monitor that timed out is left out without costing the results of the other two.
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0]->id, 0x01);
    EXPECT_EQ(monitors[0]->name, "Exhaust Gas Sensor Monitor Bank 1 - Sensor 1");
    ASSERT_EQ(monitors[0]->tests.size(), 2u);
    const auto& passed = *monitors[0]->tests[0];
    EXPECT_EQ(passed.id, 0x0B);
    EXPECT_EQ(passed.description,
              "Exponential Weighted Moving Average misfire counts for previous driving cycles (calculated)");
    EXPECT_EQ(passed.value, "5");
    EXPECT_EQ(passed.minimum, "0");
    EXPECT_EQ(passed.maximum, "10");
    EXPECT_EQ(passed.unit, UNIT_COUNTS);
    EXPECT_EQ(passed.status, DiagnosticTestDataModel::Passed);
    EXPECT_EQ(monitors[0]->tests[1]->status, DiagnosticTestDataModel::Failed);

    EXPECT_EQ(monitors[1]->name, "Catalyst Monitor Bank 1");
    // Two records were sent, but the one with the unknown scaling 0x47 is dropped because its
    // words cannot be turned into a value.
    ASSERT_EQ(monitors[1]->tests.size(), 1u);
    EXPECT_EQ(monitors[1]->tests[0]->status, DiagnosticTestDataModel::NotCompleted);
    // The scaling is applied even to a test that has not run: a raw 0 at 0.1 degrees per count
    // with an offset of -40 gives -40.0. The status has to be checked before the value is used.
    EXPECT_EQ(monitors[1]->tests[0]->value, "-40.0");
    EXPECT_EQ(log.count("Fetch done with timeout"), 1);
}

TEST_F(DiagnosticsServiceTest, DiagnosticMonitorsInTheCachedUnitSystem)
{
    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    ecu->addSupported(OBD_MODE_MONITOR_TESTS, {0x21});
    auto service = openService();
    facade->proxy().script({0x06, 0x21}, {{0x7E8, {0x46, 0x21, 0x80, 0x16, 0x03, 0xE8, 0x01, 0x90, 0x05, 0xDC}}});
    auto monitors = service->fetchDiagnosticMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    ASSERT_EQ(monitors[0]->tests.size(), 1u);
    // The raw value 0x03E8 is 1000, so 100.0 - 40 = 60.0 degrees Celsius, or 140.0 Fahrenheit. The
    // minimum 0x0190 is 400, which gives 0.0 Celsius and 32.0 Fahrenheit.
    EXPECT_EQ(monitors[0]->tests[0]->value, "140.0");
    EXPECT_EQ(monitors[0]->tests[0]->minimum, "32.0");
    EXPECT_EQ(monitors[0]->tests[0]->unit, UNIT_FAHRENHEIT);
    facade->settings()->setUnitSystem(UNIT_SYSTEM_METRIC);
    // The change of setting takes effect on the next fetch, without a new service or connection.
    EXPECT_EQ(service->fetchDiagnosticMonitors()[0]->tests[0]->value, "60.0");
}

TEST_F(DiagnosticsServiceTest, DiagnosticMonitorsOnALegacyBus)
{
    ecu->setTransportProtocol(TP_ISO_9141).addSupported(OBD_MODE_MONITOR_TESTS, {0x01, 0x05});
    auto service = openService();
    // Before CAN a message has seven bytes: 0x46, test, limit type with component, value and a
    // single limit. Two messages are joined in this answer. In 0x85 the top bit marks the limit as
    // a minimum and the rest is component 5; in 0x05 the limit is a maximum.
    facade->proxy().script(
        {0x06, 0x01}, {{0x7E8, {0x46, 0x01, 0x85, 0x00, 0x64, 0x00, 0xC8, 0x46, 0x01, 0x05, 0x00, 0x32, 0x00, 0xC8}}});
    // The answer has one byte more than a message needs; the trailing 0x00 must not produce
    // another record.
    facade->proxy().script({0x06, 0x05}, {{0x7E8, {0x46, 0x05, 0x02, 0x00, 0x10, 0x00, 0x20, 0x00}}});
    auto monitors = service->fetchDiagnosticMonitors();
    // There is one monitor per message and not per request: two from test 0x01 and one from test
    // 0x05.
    ASSERT_EQ(monitors.size(), 3u);
    EXPECT_EQ(monitors[0]->id, 5);
    EXPECT_EQ(monitors[0]->name, "Manufacturer specified component $05");
    // The limit 0xC8 is 200 and reads 1.000 at 0.005 per count. The value 0x64 is 100, below that
    // minimum, so the test fails. The side without a limit is left as empty text.
    EXPECT_EQ(monitors[0]->tests[0]->minimum, "1.000");
    EXPECT_EQ(monitors[0]->tests[0]->maximum, "");
    EXPECT_EQ(monitors[0]->tests[0]->status, DiagnosticTestDataModel::Failed);
    EXPECT_EQ(monitors[1]->tests[0]->status, DiagnosticTestDataModel::Passed);
    EXPECT_EQ(monitors[2]->name, "Manufacturer specified component $02");
    // Test 0x05 uses another scale: 0x10 is 16, and at 0.004 per count that gives 0.064.
    EXPECT_EQ(monitors[2]->tests[0]->value, "0.064");
}

TEST_F(DiagnosticsServiceTest, AnEcuWithOnlyAnnouncementsSendsNothing)
{
    ecu->addSupported(OBD_MODE_MONITOR_TESTS, {0x00, 0x20, 0x40});
    auto service = openService();
    EXPECT_TRUE(service->fetchDiagnosticMonitors().empty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(DiagnosticsServiceTest, PerformanceCountersPreferSpark)
{
    // Both counter sets are supported, 0x08 for spark and 0x0B for compression, and just the first
    // may be asked for.
    ecu->addSupported(OBD_MODE_VEHICLE_INFORMATION, {0x08, 0x0B});
    auto service = openService();
    Bytes answer = {0x49, 0x08, 0x10};
    for (int i = 0; i < 16; ++i) {
        answer.push_back(0x00);
        // Counter i gets the value i + 1, so a value tells which position it came from; the one at
        // position 2 is set to zero.
        answer.push_back(i == 2 ? 0 : static_cast<uint8_t>(i + 1));
    }
    facade->proxy().script({0x09, 0x08}, {{0x7E8, answer}});
    auto counters = service->fetchPerformanceCounters();
    EXPECT_EQ(requests(), (std::vector<Bytes>{{0x09, 0x08}}));
    // Sixteen counters are sent and fifteen come back because the zero one is left out. The
    // entries after it move up, so index 2 holds the counter from position 3 with the value 4.
    // Names must therefore be assigned before the zero is dropped.
    ASSERT_EQ(counters.size(), 15u);
    EXPECT_EQ(counters[0]->name, "OBD Monitoring Conditions Encountered Counts");
    EXPECT_EQ(counters[0]->value, "1");
    EXPECT_EQ(counters[2]->name, "Catalyst Monitor Conditions Encountered Counts Bank 1");
    EXPECT_EQ(counters[2]->value, "4");
}

TEST_F(DiagnosticsServiceTest, PerformanceCountersOfCompressionOrNone)
{
    auto service = openService();
    EXPECT_TRUE(service->fetchPerformanceCounters().empty());
    EXPECT_TRUE(requests().empty());
    // Support is added after the opening, and the next fetch sees it because the service asks the
    // ECU each time.
    ecu->addSupported(OBD_MODE_VEHICLE_INFORMATION, {0x0B});
    // Two words follow the header, 5 and 0, and only the 5 comes back as a counter.
    facade->proxy().script({0x09, 0x0B}, {{0x7E8, {0x49, 0x0B, 0x01, 0x00, 0x05, 0x00, 0x00}}});
    ecu->setTransportProtocol(TP_KWP2000);
    auto counters = service->fetchPerformanceCounters();
    ASSERT_EQ(counters.size(), 1u);
    EXPECT_EQ(counters[0]->name, "OBD Monitoring Conditions Encountered Counts");
    EXPECT_EQ(counters[0]->value, "5");
}

TEST_F(DiagnosticsServiceTest, OxygenSensorLocationsAndMonitors)
{
    // Service 0x05 belongs to the buses before CAN, hence the ISO 9141 transport. Test ID 0x20
    // only announces further IDs and must not be requested.
    ecu->setTransportProtocol(TP_ISO_9141)
        .setOxygenSensorLocations({OSL_B1S1, OSL_B2S1})
        .setSupportedTids(OSL_B2S1, {0x01, 0x05, 0x20});
    auto service = openService();
    EXPECT_EQ(service->fetchOxygenSensorLocations(), (std::vector<OxygenSensorLocation>{OSL_B1S1, OSL_B2S1}));
    // The third request byte is the sensor as a bit: 0x10 is bit 4, bank 2 sensor 1. The answer
    // 0x5A is 90, which at 0.005 V per count gives 0.450.
    facade->proxy().script({0x05, 0x01, 0x10}, {{0x7E8, {0x45, 0x01, 0x10, 0x5A}}});
    // TID 5 is answered by another ECU only.
    facade->proxy().addEcu(std::make_shared<FakeEcu>(0x7E9));
    facade->proxy().script({0x05, 0x05, 0x10}, {{0x7E9, {0x45, 0x05, 0x10, 0x40, 0x10, 0x30}}});
    auto monitors = service->fetchOxygenSensorMonitors(OSL_B2S1);
    EXPECT_EQ(requests(), (std::vector<Bytes>{{0x05, 0x01, 0x10}, {0x05, 0x05, 0x10}}));
    // The answer to test 5 came from 0x7E9 and must not be shown as a result of the selected ECU.
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0]->tid, 0x01);
    EXPECT_EQ(monitors[0]->value, "0.450");
    EXPECT_EQ(monitors[0]->maximum, "1.275");
    EXPECT_EQ(monitors[0]->status, 0);
    EXPECT_EQ(monitors[0]->unit, UNIT_VOLT);
}

TEST_F(DiagnosticsServiceTest, OxygenSensorLocationsThatCouldNotBeReadAreAFailureAskedForOnceMore)
{
    // PID 0x13 is listed as supported but its value is not scripted, so the ECU's own set-up
    // already fails to read the locations.
    setUpRealEcu({0x13}); // PID 13 unanswered
    auto service = openService();
    // The set-up has sent requests of its own, so the counts below are taken relative to this
    // number.
    const std::size_t setUp = requests().size();
    ASSERT_EQ(requests().back(), (Bytes{0x01, 0x13}));
    bool ok = true;
    EXPECT_TRUE(service->fetchOxygenSensorLocations(&ok).empty());
    EXPECT_FALSE(ok);
    // One more request per fetch, and not a loop of retries.
    ASSERT_EQ(requests().size(), setUp + 1) << "the read is tried again";
    EXPECT_EQ(requests().back(), (Bytes{0x01, 0x13}));

    // The link has come back: the real list.
    facade->proxy().script({0x01, 0x13}, {{0x7E8, {0x41, 0x13, 0x03}}});
    // The answer 0x03 has bits 0 and 1 set, which stand for bank 1 sensors 1 and 2.
    EXPECT_EQ(service->fetchOxygenSensorLocations(&ok), (std::vector<OxygenSensorLocation>{OSL_B1S1, OSL_B1S2}));
    EXPECT_TRUE(ok);
    const std::size_t sent = requests().size();
    service->fetchOxygenSensorLocations(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(requests().size(), sent) << "once read, nothing is sent";

    // No connected ECU: nothing read.
    facade->close();
    // The list had been read, but after the close it is no longer given out, and the flag reports
    // a failure.
    EXPECT_TRUE(service->fetchOxygenSensorLocations(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(DiagnosticsServiceTest, AnEcuWithoutLocationPidsHasNoOxygenSensorsAndNothingFailed)
{
    // PID 0x0C says nothing about sensor locations, so there is no PID to read them from.
    setUpRealEcu({0x0C});
    auto service = openService();
    const std::size_t sent = requests().size();
    bool ok = false;
    EXPECT_TRUE(service->fetchOxygenSensorLocations(&ok).empty());
    // An empty list with the flag set means "no sensors", unlike the empty list of a failed read.
    EXPECT_TRUE(ok);
    EXPECT_EQ(requests().size(), sent);
}

TEST_F(DiagnosticsServiceTest, OxygenSensorMonitorCompleteness)
{
    auto service = openService();
    // PID 0x01 has no script yet. A failed request has to count as not complete, because the
    // results would otherwise be taken as final.
    EXPECT_FALSE(service->areOxygenSensorMonitorsComplete()); // the request fails
    // Oxygen sensor: available bit 13 (C bit 5), incomplete bit 5 (D bit 5).
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x00, 0x20, 0x00)}});
    EXPECT_TRUE(service->areOxygenSensorMonitorsComplete());
    facade->proxy().script({0x01, 0x01}, {{0x7E8, monitorStatus(0x01, 0x00, 0x00, 0x20, 0x20)}});
    // Only byte D differs from the answer before: with bit 5 set the sensor monitor is available
    // but has not finished.
    EXPECT_FALSE(service->areOxygenSensorMonitorsComplete());
}

TEST_F(DiagnosticsServiceTest, VehicleOperationData)
{
    ecu->addSupported(OBD_MODE_VEHICLE_INFORMATION, {0x16, 0x19});
    auto service = openService();
    Bytes runIdle = {0x49, 0x16, 0x08};
    for (int i = 0; i < 8; ++i) {
        // Each item is a four-byte big-endian number; 0x0E10 is 3600.
        runIdle.insert(runIdle.end(), {0x00, 0x00, 0x0E, 0x10});
    }
    facade->proxy().script({0x09, 0x16}, {{0x7E8, runIdle}});
    auto record = service->fetchVodEngineRunIdleTime();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title, "Engine Run/Idle Time");
    ASSERT_EQ(record->members.size(), 8u);
    EXPECT_EQ(record->members[0]->name, "Ignition Counter (Recent)");
    // All eight items carry the same raw number, so the units differ only by position: a count
    // here, seconds for the last item.
    EXPECT_EQ(record->members[0]->value, "3600 counts");
    EXPECT_EQ(record->members[7]->name, "Total Idle Engine Run Time (Lifetime)");
    EXPECT_EQ(record->members[7]->value, "3600 sec");

    // Not supported: nothing sent. Supported but failing: empty.
    EXPECT_EQ(service->fetchVodDistanceFuelUsed(), nullptr);
    EXPECT_EQ(service->fetchVodPkeEoe(), nullptr);
    EXPECT_EQ(service->fetchVodPsa(), nullptr);
    // A null record alone does not tell the two cases apart. The request list does: 0x19 is
    // supported and was sent without getting an answer, while 0x17 and 0x18 were not sent.
    EXPECT_EQ(requests(), (std::vector<Bytes>{{0x09, 0x16}, {0x09, 0x19}}));
}

TEST_F(DiagnosticsServiceTest, VehicleOperationDataTitles)
{
    ecu->addSupported(OBD_MODE_VEHICLE_INFORMATION, {0x17, 0x18, 0x19});
    auto service = openService();
    auto values = [](uint8_t type, int count) {
        Bytes out = {0x49, type, static_cast<uint8_t>(count)};
        for (int i = 0; i < count; ++i) {
            // 0x3039 is 12345, a number whose digits show where a scale puts the decimal point.
            out.insert(out.end(), {0x00, 0x00, 0x30, 0x39});
        }
        return out;
    };
    facade->proxy().script({0x09, 0x17}, {{0x7E8, values(0x17, 4)}});
    facade->proxy().script({0x09, 0x18}, {{0x7E8, values(0x18, 4)}});
    facade->proxy().script({0x09, 0x19}, {{0x7E8, values(0x19, 6)}});
    auto distance = service->fetchVodDistanceFuelUsed();
    auto energy = service->fetchVodPkeEoe();
    auto psa = service->fetchVodPsa();
    // Stops the test here if a record is missing, as the lines below dereference all three.
    ASSERT_TRUE(distance && energy && psa);
    EXPECT_EQ(distance->title, "Distance/Fuel Used");
    EXPECT_EQ(distance->members.size(), 4u);
    // Fuel is counted in hundredths of a litre, so 12345 becomes 123.45. The energy value below is
    // shown unscaled.
    EXPECT_EQ(distance->members[2]->value, "123.45 l");
    EXPECT_EQ(energy->title, "PKE/EOE");
    EXPECT_EQ(energy->members[0]->value, "12345 km/hr2");
    EXPECT_EQ(psa->title, "PSA");
    EXPECT_EQ(psa->members.size(), 6u);
    EXPECT_EQ(psa->members[5]->name, "Total City Propulsion System Active Time (Lifetime)");
}

// An ECU whose answers throw: the service logs and answers empty.
class ThrowingEcu : public FakeEcu {
public:
    using FakeEcu::FakeEcu;
    // The three overrides throw different kinds of object: a standard exception with a text, a
    // std::bad_alloc, and below a plain int, which a handler for std::exception would not catch.
    std::vector<uint8_t> supportedIds(ObdMode, uint8_t) override { throw std::runtime_error("broken ECU"); }
    std::vector<uint8_t> supportedTids(OxygenSensorLocation) override { throw std::bad_alloc(); }
    std::vector<OxygenSensorLocation> oxygenSensorLocations(bool*) override { throw 42; }
};

TEST_F(DiagnosticsServiceTest, NoExceptionReachesTheCaller)
{
    // The fixture's fake answers at the same address and has to make way for the throwing one.
    facade->proxy().clearEcus();
    facade->proxy().addEcu(std::make_shared<ThrowingEcu>(0x7E8));
    auto service = openService();
    // A query whose exchange throws ends as a failed fetch.
    facade->proxy().scriptThrow({0x01, 0x01}, [] { throw std::out_of_range("invalid vector subscript"); });
    LogCapture log;
    std::vector<std::shared_ptr<DiagnosticMonitorDataModel>> monitors;
    // The assignment is made inside the macro so that the result can still be checked after the
    // call.
    EXPECT_NO_THROW(monitors = service->fetchDiagnosticMonitors());
    EXPECT_TRUE(monitors.empty());
    EXPECT_NO_THROW(EXPECT_TRUE(service->fetchOxygenSensorMonitors(OSL_B1S1).empty()));
    EXPECT_NO_THROW(EXPECT_TRUE(service->fetchOxygenSensorLocations().empty()));
    EXPECT_NO_THROW(EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset().empty()));
    EXPECT_NO_THROW(EXPECT_FALSE(service->areOxygenSensorMonitorsComplete()));
    // The text of a standard exception is expected in the log line after the name of the method.
    EXPECT_EQ(log.count("DiagnosticsService::fetchDiagnosticMonitors failed: broken ECU"), 1);
    // The thrown int has no text to add, so only the method and the failure are looked for.
    EXPECT_EQ(log.count("DiagnosticsService::fetchOxygenSensorLocations failed"), 1);
}

} // namespace
