// The diagnostics pages' data through the library's facade and the
// diagnostics service, read from the simulated cars: a petrol car on CAN
// (readiness since reset and this drive cycle, service 06 records, in-use
// performance counters, vehicle operation data) and a pickup on J1850
// (readiness, service 06 test frames, service 05 oxygen-sensor results,
// legacy performance counters).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "memorysettings.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/idiagnosticsservice.h"
#include "obd/services/iobdtorvane.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

using Statuses = std::vector<std::pair<int, int>>;

// Reduces each record to its test number and status, in the order the service returned them, so
// that one comparison checks the values, the order and which tests are absent. In the lists below
// number 3 does not occur, and a record for it would fail the comparison.
Statuses statusesOf(const std::vector<std::shared_ptr<ReadinessMonitorDataModel>>& list)
{
    Statuses out;
    for (const auto& record : list) {
        out.emplace_back(record->test, record->status);
    }
    return out;
}

// One connected car with the facade, the connection service and a
// diagnostics service.
class Car {
public:
    // Connects while constructing. A constructor cannot use the ASSERT macros, which return from
    // the function, so the outcome is kept in m_open and a test has to assert open() before it
    // reads anything.
    explicit Car(const char* scenario)
        : m_engine(elmsim::Scenario::load(scenario))
    {
        // Each car gets a settings object of its own, so a unit system changed in one test does
        // not reach the next. The expected values rely on it starting in metric: the CAN test
        // reads pascals before it sets a unit.
        m_facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        // The diagnostics service is built from both the facade and the connection service, which
        // fixes the order of these three lines.
        m_connection = ConnectionServiceBuilder::create(m_facade);
        m_service = DiagnosticsServiceBuilder::create(m_facade, m_connection);
        m_bridge = std::make_shared<elmtest::VirtualPipe>(m_engine, m_time.clock());
        // Attached before the connection is opened, so that the loggers are already in place for
        // the exchange that sets up the adapter.
        m_facade->connectionManager()->attachLoggers(m_bridge);
        // The last argument is false because this is the first connection to a fresh adapter, with
        // no earlier session to restore.
        m_open = m_facade->connectionManager()->openConnection(m_bridge, DLP_AUTOMATIC, false);
    }
    // Closing happens in the destructor's body, while the pipe, the engine and the virtual clock
    // still exist. Members are destroyed after the body has run.
    ~Car() { m_facade->connectionManager()->closeConnection(); }

    // Asks for two things: that opening succeeded, and that the connection service, which was
    // created before the connection, now reports it too.
    bool open() const { return m_open && m_connection->isConnected(); }
    IDiagnosticsService& service() { return *m_service; }
    IObdTorvane& facade() { return *m_facade; }
    // Gives tests the engine that is already answering, so a fault added after connecting takes
    // effect on the requests that follow.
    elmsim::Engine& engine() { return m_engine; }

private:
    // The adapter answers in virtual time: its waits cost no real time.
    obd::test::ScopedVirtualClock m_time;
    // The order of declaration matters. The engine comes after the clock and before the facade,
    // the services and the pipe, and since members are destroyed in reverse, those are released
    // first, then the engine, and the clock last.
    elmsim::Engine m_engine;
    std::shared_ptr<IObdTorvane> m_facade;
    std::shared_ptr<IConnectionService> m_connection;
    std::shared_ptr<IDiagnosticsService> m_service;
    std::shared_ptr<elmtest::VirtualPipe> m_bridge;
    bool m_open = false;
};

// One expected test result. Value and limits are compared as the formatted text, so the number of
// decimals counts: "0.152" and "0.1520" differ. The unit is a separate field and not part of the
// text. An empty minimum stands for a result that has no lower limit, as in the J1850 frames.
struct Test {
    int id;
    std::string description;
    std::string value;
    std::string minimum;
    std::string maximum;
    MeasurementUnit unit;
    DiagnosticTestDataModel::Status status;
};

// The id does not have to be unique: the J1850 car yields two monitors with id 0x11, one for each
// test frame. Expected and actual monitors are therefore matched by position.
struct Monitor {
    int id;
    std::string name;
    std::vector<Test> tests;
};

// Compares monitors and their tests position by position. A failed ASSERT in here returns from
// this helper and not from the calling test, which goes on with its next check.
void expectMonitors(const std::vector<std::shared_ptr<DiagnosticMonitorDataModel>>& actual,
                    const std::vector<Monitor>& expected)
{
    // Has to be fatal, because the loop runs over the expected list and uses the same index on the
    // actual one.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(actual[m]->id, expected[m].id) << m;
        EXPECT_EQ(actual[m]->name, expected[m].name) << m;
        // Fatal for the same reason, one level down: a shorter actual list would be read past its
        // end.
        ASSERT_EQ(actual[m]->tests.size(), expected[m].tests.size()) << expected[m].name;
        for (std::size_t t = 0; t < expected[m].tests.size(); ++t) {
            const DiagnosticTestDataModel& a = *actual[m]->tests[t];
            const Test& e = expected[m].tests[t];
            // Names the place in failure messages by monitor name and position, for example
            // "Catalyst Monitor Bank 1 test 0".
            const std::string where = expected[m].name + " test " + std::to_string(t);
            EXPECT_EQ(a.id, e.id) << where;
            EXPECT_EQ(a.description, e.description) << where;
            EXPECT_EQ(a.value, e.value) << where;
            EXPECT_EQ(a.minimum, e.minimum) << where;
            EXPECT_EQ(a.maximum, e.maximum) << where;
            EXPECT_EQ(a.unit, e.unit) << where;
            EXPECT_EQ(a.status, e.status) << where;
        }
    }
}

// Dereferences the model without a check, so callers first assert that it is not null. The values
// are display text with the unit included, such as "5 counts", unlike the test results above,
// whose unit is separate.
std::vector<std::pair<std::string, std::string>> membersOf(const std::shared_ptr<VehicleOperationDataModel>& model)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& member : model->members) {
        out.emplace_back(member->name, member->value);
    }
    return out;
}

// Reads all the pages over one connection, so the steps share state. The unit system is put back
// after the imperial check, and the other ECU is selected last because the same service then reads
// from that one.
TEST(DiagnosticsEndToEnd, PetrolCarOnCan)
{
    Car car("petrol_can");
    ASSERT_TRUE(car.open());
    IDiagnosticsService& service = car.service();

    // Readiness "07 65 04": the evaporative system has not completed.
    EXPECT_EQ(statusesOf(service.fetchReadinessMonitorsSinceReset()),
              (Statuses{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 3}, {6, 1}, {7, 3}, {8, 3}, {9, 0}, {10, 0}, {11, 3}}));
    // This drive cycle "00 07 61 00": the evaporative test is not enabled.
    const auto thisCycle = service.fetchReadinessMonitorsThisCycle();
    // Differs from the list since reset in one place: test 6 has status 2, not enabled, where it
    // had status 1, not completed.
    EXPECT_EQ(statusesOf(thisCycle),
              (Statuses{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 3}, {6, 2}, {7, 3}, {8, 3}, {9, 0}, {10, 0}, {11, 3}}));
    ASSERT_FALSE(thisCycle.empty());
    // Index 5 holds test 6, because number 3 is missing from the list and everything after it
    // moves up by one.
    EXPECT_EQ(thisCycle[5]->name, "Evaporative System");
    // True even though the evaporative test is still open in both lists, so an unfinished monitor
    // of another kind must not affect this answer.
    EXPECT_TRUE(service.areOxygenSensorMonitorsComplete());

    expectMonitors(
        service.fetchDiagnosticMonitors(),
        {{0x01,
          "Exhaust Gas Sensor Monitor Bank 1 - Sensor 1",
          {{0x01, "Rich to lean sensor threshold voltage (constant)", "0.075073", "0.000000", "0.109863", UNIT_VOLT,
            DiagnosticTestDataModel::Passed},
           {0x05, "Rich to lean sensor switch time (calculated)", "0.152", "0.000", "0.400", UNIT_SECOND,
            DiagnosticTestDataModel::Passed}}},
         {0x02,
          "Exhaust Gas Sensor Monitor Bank 1 - Sensor 2",
          {{0x07, "Minimum sensor voltage for test cycle (calculated)", "0.058594", "0.000000", "0.109863", UNIT_VOLT,
            DiagnosticTestDataModel::Passed}}},
         {0x21,
          "Catalyst Monitor Bank 1",
          {{0x80, "Manufacturer Defined Test", "1043", "0", "2048", UNIT_COUNTS, DiagnosticTestDataModel::Passed}}},
         {0x39,
          "EVAP Monitor (Cap Off / 0.150\u201D)",
          {{0xC0, "Manufacturer Defined Test", "3.00", "0.00", "20.00", UNIT_PA, DiagnosticTestDataModel::Passed}}}});

    // In imperial units the pressure reads in inches of water.
    car.facade().settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    // The models hold finished text, so the change of units shows in a new fetch and not in the
    // list read before it.
    const auto imperial = service.fetchDiagnosticMonitors();
    ASSERT_EQ(imperial.size(), 4u);
    // The 3.00 Pa of the metric list: 3 × 0.0040146 = 0.01204 inches of water, shown with three
    // decimals.
    EXPECT_EQ(imperial[3]->tests[0]->value, "0.012");
    EXPECT_EQ(imperial[3]->tests[0]->unit, UNIT_INH2O);
    // Back to metric, since the distances and fuel amounts further down are expected in kilometres
    // and litres.
    car.facade().settings()->setUnitSystem(UNIT_SYSTEM_METRIC);

    const auto counters = service.fetchPerformanceCounters();
    ASSERT_EQ(counters.size(), 16u); // positions 10 to 13 are zero
    EXPECT_EQ(counters[0]->name, "OBD Monitoring Conditions Encountered Counts");
    EXPECT_EQ(counters[0]->value, "412");
    EXPECT_EQ(counters[1]->name, "Ignition Cycle Counter");
    EXPECT_EQ(counters[1]->value, "1210");
    // With the four zero positions left out, later counters move up by four: index 10 is position
    // 14 counted from zero, and index 15 is position 19.
    EXPECT_EQ(counters[10]->name, "EVAP Monitor Completion Condition Counts");
    EXPECT_EQ(counters[10]->value, "215");
    EXPECT_EQ(counters[15]->name, "Secondary O2 Sensor Monitor Conditions Encountered Counts Bank 2");
    EXPECT_EQ(counters[15]->value, "412");

    // Service 05 is not offered on CAN.
    EXPECT_EQ(service.fetchOxygenSensorLocations(), (std::vector<OxygenSensorLocation>{OSL_B1S1, OSL_B1S2}));
    EXPECT_TRUE(service.fetchOxygenSensorMonitors(OSL_B1S1).empty());

    auto runIdle = service.fetchVodEngineRunIdleTime();
    // Fatal, because an ECU without this data gives a null model, as the transmission control unit
    // does at the end of this test.
    ASSERT_TRUE(runIdle);
    EXPECT_EQ(runIdle->title, "Engine Run/Idle Time");
    EXPECT_EQ(membersOf(runIdle), (std::vector<std::pair<std::string, std::string>>{
                                      {"Ignition Counter (Recent)", "5 counts"},
                                      {"Ignition Counter (Lifetime)", "1210 counts"},
                                      {"Fueled Engine Operation Ignition Cycle Counter (Recent)", "4 counts"},
                                      {"Fueled Engine Operation Ignition Cycle Counter (Lifetime)", "1180 counts"},
                                      {"Total Engine Run Time (Recent)", "3600 sec"},
                                      {"Total Engine Run Time (Lifetime)", "1234567 sec"},
                                      {"Total Idle Engine Run Time (Recent)", "600 sec"},
                                      {"Total Idle Engine Run Time (Lifetime)", "250000 sec"}}));
    auto distance = service.fetchVodDistanceFuelUsed();
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->title, "Distance/Fuel Used");
    EXPECT_EQ(membersOf(distance),
              (std::vector<std::pair<std::string, std::string>>{{"Total Distance Traveled (Recent)", "1234.5 km"},
                                                                {"Total Distance Traveled (Lifetime)", "9876543.2 km"},
                                                                {"Total Fuel Consumed (Recent)", "123.45 l"},
                                                                {"Total Fuel Consumed (Lifetime)", "10000.00 l"}}));
    auto energy = service.fetchVodPkeEoe();
    ASSERT_TRUE(energy);
    EXPECT_EQ(energy->title, "PKE/EOE");
    EXPECT_EQ(membersOf(energy),
              (std::vector<std::pair<std::string, std::string>>{{"Positive Kinetic Energy (Recent)", "256 km/hr2"},
                                                                {"Positive Kinetic Energy (Lifetime)", "65536 km/hr2"},
                                                                {"Engine Output Energy (Recent)", "0.7 kWh"},
                                                                {"Engine Output Energy (Lifetime)", "1234.5 kWh"}}));
    auto psa = service.fetchVodPsa();
    ASSERT_TRUE(psa);
    EXPECT_EQ(psa->title, "PSA");
    ASSERT_EQ(psa->members.size(), 6u);
    EXPECT_EQ(psa->members[5]->value, "600 sec");

    // The transmission control unit has none of these.
    car.facade().ecuManager()->selectEcu(0x7E9);
    // The service was not created anew after the selection, so it has to look up the selected ECU
    // at each fetch and not keep the one it started with.
    EXPECT_TRUE(service.fetchDiagnosticMonitors().empty());
    EXPECT_TRUE(service.fetchPerformanceCounters().empty());
    EXPECT_FALSE(service.fetchVodPsa());
    // Its readiness this cycle is not judged against the engine's list.
    const auto tcmCycle = service.fetchReadinessMonitorsThisCycle();
    // Status 3 is what the engine's own list shows for tests 5, 7, 8 and 11. The number of records
    // is left open here.
    for (const auto& record : tcmCycle) {
        EXPECT_EQ(record->status, 3) << record->name;
    }
}

// The counterpart on an older bus: service 05 has results here, while the readiness of this drive
// cycle and the vehicle operation data are absent.
TEST(DiagnosticsEndToEnd, PickupOnJ1850)
{
    Car car("j1850");
    ASSERT_TRUE(car.open());
    IDiagnosticsService& service = car.service();

    EXPECT_EQ(statusesOf(service.fetchReadinessMonitorsSinceReset()),
              (Statuses{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 3}, {6, 0}, {7, 3}, {8, 3}, {9, 0}, {10, 0}, {11, 3}}));
    EXPECT_TRUE(service.fetchReadinessMonitorsThisCycle().empty()); // no PID 0x41

    // One test frame per test id, each named after its component.
    expectMonitors(service.fetchDiagnosticMonitors(),
                   {{0x11,
                     "Manufacturer specified component $11",
                     {{0x01, "Rich to lean sensor threshold voltage (constant)", "0.510", "", "1.000", UNIT_VOLT,
                       DiagnosticTestDataModel::Passed}}},
                    {0x11,
                     "Manufacturer specified component $11",
                     {{0x10, "ISO/SAE reserved", "512", "", "1000", UNIT_NONE, DiagnosticTestDataModel::Passed}}}});

    EXPECT_EQ(service.fetchOxygenSensorLocations(),
              (std::vector<OxygenSensorLocation>{OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2}));
    const auto b2s1 = service.fetchOxygenSensorMonitors(OSL_B2S1);
    // Must match the number of rows in the table below, because the loop takes its bound from this
    // list and indexes the table with it.
    ASSERT_EQ(b2s1.size(), 3u);
    struct O2 {
        uint8_t tid;
        const char* description;
        const char* value;
        const char* minimum;
        const char* maximum;
        int status;
        MeasurementUnit unit;
    };
    // Status follows from the limits. In the first two rows the value lies between them, for
    // example 0.288 between 0.064 and 0.800, and the status is 0. In the third, 0.075 is below the
    // minimum of 0.080 and the status is 1.
    const O2 expected[] = {
        {0x01, "Rich to lean sensor threshold voltage (constant)", "0.575", "0.000", "1.275", 0, UNIT_VOLT},
        {0x05, "Rich to lean sensor switch time (calculated)", "0.288", "0.064", "0.800", 0, UNIT_SECOND},
        {0x07, "Minimum sensor voltage for test cycle (calculated)", "0.075", "0.080", "0.240", 1, UNIT_VOLT},
    };
    for (std::size_t i = 0; i < b2s1.size(); ++i) {
        EXPECT_EQ(b2s1[i]->tid, expected[i].tid);
        EXPECT_EQ(b2s1[i]->description, expected[i].description);
        EXPECT_EQ(b2s1[i]->value, expected[i].value);
        EXPECT_EQ(b2s1[i]->minimum, expected[i].minimum);
        EXPECT_EQ(b2s1[i]->maximum, expected[i].maximum);
        EXPECT_EQ(b2s1[i]->status, expected[i].status);
        EXPECT_EQ(b2s1[i]->unit, expected[i].unit);
    }
    // A sensor without test results.
    EXPECT_TRUE(service.fetchOxygenSensorMonitors(OSL_B1S2).empty());

    // Two counters to a frame on the older buses; zero counters are left out.
    const auto counters = service.fetchPerformanceCounters();
    // Collected as pairs so that a single comparison also fails on an extra counter, a missing one
    // or a changed order.
    std::vector<std::pair<std::string, std::string>> read;
    for (const auto& counter : counters) {
        read.emplace_back(counter->name, counter->value);
    }
    EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{
                        {"OBD Monitoring Conditions Encountered Counts", "120"},
                        {"Ignition Cycle Counter", "432"},
                        {"Catalyst Monitor Completion Counts Bank 1", "98"},
                        {"Catalyst Monitor Conditions Encountered Counts Bank 1", "120"},
                        {"O2 Sensor Monitor Completion Counts Bank 1", "110"},
                        {"O2 Sensor Monitor Conditions Encountered Counts Bank 1", "120"},
                        {"EVAP Monitor Completion Condition Counts", "87"},
                        {"EVAP Monitor Conditions Encountered Counts", "120"}}));

    // Vehicle operation data are read on CAN only.
    EXPECT_FALSE(service.fetchVodEngineRunIdleTime());
}

// A read that fails says so; an ECU without the data answers nothing with
// `ok` true.
TEST(DiagnosticsEndToEnd, FailedReadsAreToldFromAbsence)
{
    // This car is used because it has data for all three services. On the CAN car the service 05
    // list is empty even without a fault.
    Car car("j1850");
    ASSERT_TRUE(car.open());
    IDiagnosticsService& service = car.service();
    // The flags start false, so finding them true after the first round proves that each fetch
    // wrote its own.
    bool monitorsRead = false;
    bool countersRead = false;
    bool oxygenRead = false;
    EXPECT_FALSE(service.fetchDiagnosticMonitors(&monitorsRead).empty());
    EXPECT_FALSE(service.fetchPerformanceCounters(&countersRead).empty());
    EXPECT_FALSE(service.fetchOxygenSensorMonitors(OSL_B1S1, &oxygenRead).empty());
    EXPECT_TRUE(monitorsRead);
    EXPECT_TRUE(countersRead);
    EXPECT_TRUE(oxygenRead);

    // The loop variable hides the diagnostics service of the same name inside the loop only; the
    // calls after it use the service again. From here on, requests of these three services are
    // answered "NO DATA".
    for (const char* service : {"06", "09", "05"})
        car.engine().addFault({service, elmsim::FaultKind::NoData});
    EXPECT_TRUE(service.fetchDiagnosticMonitors(&monitorsRead).empty());
    EXPECT_TRUE(service.fetchPerformanceCounters(&countersRead).empty());
    EXPECT_TRUE(service.fetchOxygenSensorMonitors(OSL_B1S1, &oxygenRead).empty());
    // The flags were left true by the first round, so false here has to come from the failed reads
    // themselves.
    EXPECT_FALSE(monitorsRead);
    EXPECT_FALSE(countersRead);
    EXPECT_FALSE(oxygenRead);
}

// The other half of the distinction: the lists are as empty as after a failed read, but the flags
// must say that the read went well.
TEST(DiagnosticsEndToEnd, AnEcuWithoutTheDataIsNoFailure)
{
    Car car("petrol_can");
    ASSERT_TRUE(car.open());
    car.facade().ecuManager()->selectEcu(0x7E9);
    // Started false so that the expected true cannot be a leftover from the initial value.
    bool monitorsRead = false;
    bool countersRead = false;
    EXPECT_TRUE(car.service().fetchDiagnosticMonitors(&monitorsRead).empty());
    EXPECT_TRUE(car.service().fetchPerformanceCounters(&countersRead).empty());
    EXPECT_TRUE(monitorsRead);
    EXPECT_TRUE(countersRead);
}

} // namespace
