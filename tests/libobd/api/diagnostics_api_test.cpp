// Links against the shared library alone: every call here must be exported.
#include <gtest/gtest.h>

#include <memory>

#include "fakeecu.h"
#include "memorysettings.h"
#include "obd/parameters/monitortestitem.h"
#include "obd/parameters/monitortestresult.h"
#include "obd/parameters/oxygensensortestresult.h"
#include "obd/parameters/performancetracking.h"
#include "obd/parameters/vehicleoperationdata.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/idiagnosticsservice.h"
#include "obd/services/iobdtorvane.h"

// Checks by exact value the query objects and plain data models, then the diagnostics service
// built over a connection that was never opened. The first test needs no service: it builds the
// queries directly and compares their request bytes and texts. The second wires settings store,
// facade, connection and service together in that order, since each is built from the one before.
TEST(ExportedApi, DiagnosticsQueriesAndDataModelsAreReachable)
{
    EXPECT_EQ(obd::NackToString(0x22), "Conditions not correct");

    auto monitor = std::make_shared<obd::MonitorTestResult>(0x01);
    EXPECT_TRUE(monitor->getItems(obd::test::FakeEcu(0x7E8)).empty());
    obd::OxygenSensorTestResult oxygen(0x05, obd::OSL_B2S1);
    // The request is the service byte 05, the test id 05 passed in, and the sensor as a bit mask:
    // bank 2 sensor 1 is bit 4, hence 0x10.
    EXPECT_EQ(oxygen.getRequestData(), (std::vector<uint8_t>{0x05, 0x05, 0x10}));
    obd::PerformanceTrackingSpark spark;
    EXPECT_EQ(spark.counterDescription(obd::PerformanceTrackingSpark::IGNCNTR), "Ignition Cycle Counter");
    obd::PerformanceTrackingCompression compression;
    // The cast passes a raw number as a counter; for 18 the lookup must give the text "NA".
    EXPECT_EQ(compression.counterDescription(static_cast<obd::PerformanceTrackingCompression::Counter>(18)), "NA");
    obd::VodPsa psa;
    EXPECT_EQ(psa.getRequestData(), (std::vector<uint8_t>{0x09, 0x19}));
    EXPECT_EQ(obd::VodEngineRunIdleTime().description(obd::VodEngineRunIdleTime::IgnitionCounterRecent),
              "Ignition Counter (Recent)");
    EXPECT_EQ(obd::VodDistanceFuelUsed().getRequestData(), (std::vector<uint8_t>{0x09, 0x17}));
    EXPECT_EQ(obd::VodPkeEoe().getRequestData(), (std::vector<uint8_t>{0x09, 0x18}));

    obd::DiagnosticTestDataModel test(1, "d", "v", "", "max", UNIT_VOLT, obd::DiagnosticTestDataModel::Passed);
    obd::DiagnosticMonitorDataModel monitorModel(1, "name", {std::make_shared<obd::DiagnosticTestDataModel>(test)});
    obd::DiagnosticMonitorDataModel copy(monitorModel);
    // Reads through the copied model's test list, so both the list and the item it points to must
    // have survived the copy.
    EXPECT_EQ(copy.tests[0]->maximum, "max");
    obd::PerformanceCounterDataModel counter("Ignition Cycle Counter", 42);
    // The count goes in as a number and is kept as text.
    EXPECT_EQ(obd::PerformanceCounterDataModel(counter).value, "42");
    obd::VehicleOperationDataModel vod;
    vod.title = "PSA";
    obd::VehicleOperationDataModel moved(std::move(vod));
    // Only the target is read, since the source's title is unspecified after the move.
    EXPECT_EQ(moved.title, "PSA");
}

TEST(ExportedApi, DiagnosticsServiceAnswersEmptyWithoutAConnection)
{
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    ASSERT_TRUE(facade);
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    std::shared_ptr<obd::IDiagnosticsService> service = obd::DiagnosticsServiceBuilder::create(facade, connection);
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->fetchReadinessMonitorsSinceReset().empty());
    EXPECT_TRUE(service->fetchReadinessMonitorsThisCycle().empty());
    EXPECT_TRUE(service->fetchDiagnosticMonitors().empty());
    EXPECT_TRUE(service->fetchPerformanceCounters().empty());
    EXPECT_TRUE(service->fetchOxygenSensorLocations().empty());
    EXPECT_TRUE(service->fetchOxygenSensorMonitors(obd::OSL_B1S1).empty());
    // Without data the answer must be "not complete", so a missing connection can't pass for
    // finished monitors.
    EXPECT_FALSE(service->areOxygenSensorMonitorsComplete());
    EXPECT_FALSE(service->fetchVodEngineRunIdleTime());
    EXPECT_FALSE(service->fetchVodDistanceFuelUsed());
    EXPECT_FALSE(service->fetchVodPkeEoe());
    EXPECT_FALSE(service->fetchVodPsa());
}
