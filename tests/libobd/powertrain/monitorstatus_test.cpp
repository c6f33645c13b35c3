/*
 * Checks how a four-byte readiness word is decoded and queried through two classes that must agree
 * on readiness. A payload is decoded for one ECU and the getters are then asked for that ECU;
 * before a successful decode, or for another ECU, they fall back to spark ignition and no
 * available tests. Payload constants are paired with expectation tables, and a templated helper
 * runs each pair against both classes. Separate tests cover the lamp and code count, refused
 * payloads, request data, descriptions and monitor names.
 */
#include <gtest/gtest.h>

#include "pidtesthelpers.h"

#include "obd/powertrain/monitorstatus.h"
#include "obd/powertrain/monitorstatusthiscycle.h"

using namespace obd;
using namespace obd::test;

namespace {

// Both classes answer the same questions of the same status word.
template <typename Status>
struct Reader {
    static bool available(Status& s, const IEcu& ecu, int test)
    {
        return s.isTestAvailable(ecu, static_cast<ReadinessMonitorTest>(test));
    }
    static bool complete(Status& s, const IEcu& ecu, int test)
    {
        return s.isTestComplete(ecu, static_cast<ReadinessMonitorTest>(test));
    }
};

struct Expectation {
    // A plain int, cast to the enum only in Reader, so a row can also hold 18 or -1, which must
    // read as neither available nor complete.
    int test;
    bool available;
    bool complete;
};

template <typename Status>
void ExpectReadiness(const Bytes& payload, IgnitionType ignition, const std::vector<Expectation>& expectations)
{
    auto ecu = std::make_shared<FakeEcu>();
    Status status(*ecu);
    ASSERT_EQ(Decode(status, ecu, payload), 4);
    EXPECT_EQ(status.getIgnitionType(*ecu), ignition);
    for (const auto& e : expectations) {
        SCOPED_TRACE(e.test);
        EXPECT_EQ(Reader<Status>::available(status, *ecu, e.test), e.available);
        EXPECT_EQ(Reader<Status>::complete(status, *ecu, e.test), e.complete);
    }
}

// A = 0x81 is lamp on plus one code. B = 0x07 supports tests 0 to 2 with bit 3 clear, hence spark.
// C = 0x65 has bits 0, 2, 5 and 6 set, which are tests 4, 6, 9 and 10; D = 0x01 marks test 4 not
// complete.
const Bytes SPARK = {0x81, 0x07, 0x65, 0x01};
// An unsupported test must read as not complete although its D bit is clear: test 5 has bit 1
// clear in both C and D.
const std::vector<Expectation> SPARK_TESTS = {
    {0, true, true},   {1, true, true},    {2, true, true},    {3, false, false},  {4, true, false},
    {5, false, false}, {6, true, true},    {7, false, false},  {8, false, false},  {9, true, true},
    {10, true, true},  {11, false, false}, {18, false, false}, {-1, false, false},
};

// B = 0x8C: compression ignition (bit 3) with its completion bit (bit 7) set;
// C = 0x2B, D = 0x02: NMHC, NOx, boost and exhaust gas sensor supported, NOx not complete.
const Bytes COMPRESSION = {0x00, 0x8C, 0x2B, 0x02};
// Test 3 is the ignition bit itself, read like a monitor: bit 3 set makes it available and bit 7
// set makes it incomplete.
const std::vector<Expectation> COMPRESSION_TESTS = {
    {0, false, false}, {2, true, true},  {3, true, false},   {12, true, true},   {13, true, false},
    {14, true, true},  {15, true, true}, {16, false, false}, {17, false, false},
};

TEST(MonitorStatus, ReadinessOfASparkIgnitionEngine)
{
    ExpectReadiness<MonitorStatus>(SPARK, IGNITION_SPARK, SPARK_TESTS);
    ExpectReadiness<MonitorStatusThisCycle>(SPARK, IGNITION_SPARK, SPARK_TESTS);
}

TEST(MonitorStatus, ReadinessOfACompressionIgnitionEngine)
{
    ExpectReadiness<MonitorStatus>(COMPRESSION, IGNITION_COMPRESSION, COMPRESSION_TESTS);
    ExpectReadiness<MonitorStatusThisCycle>(COMPRESSION, IGNITION_COMPRESSION, COMPRESSION_TESTS);
}

TEST(MonitorStatus, LampAndCodeCount)
{
    auto ecu = std::make_shared<FakeEcu>();
    MonitorStatus status(*ecu);
    ASSERT_EQ(Decode(status, ecu, SPARK), 4);
    EXPECT_TRUE(status.isMalfunctionIndicatorLightOn(*ecu));
    EXPECT_EQ(status.getNumberOfErrors(*ecu), 1u);
    // The low seven bits hold the count, so 0x7F is 127 codes with the lamp off. The fifth byte is
    // not consumed, and this word replaces the earlier one.
    ASSERT_EQ(Decode(status, ecu, {0x7F, 0x00, 0x00, 0x00, 0x55}), 4);
    EXPECT_FALSE(status.isMalfunctionIndicatorLightOn(*ecu));
    EXPECT_EQ(status.getNumberOfErrors(*ecu), 127u);
}

TEST(MonitorStatus, ShortAnswerAndSilentEcuReadAsNothing)
{
    auto ecu = std::make_shared<FakeEcu>();
    MonitorStatus status(*ecu);
    // These three bytes would set the lamp, one code and the misfire test, so the checks below
    // show that a refused answer is not stored in part.
    EXPECT_EQ(Decode(status, ecu, {0x81, 0x07, 0x65}), -1);
    EXPECT_FALSE(status.isMalfunctionIndicatorLightOn(*ecu));
    EXPECT_EQ(status.getNumberOfErrors(*ecu), 0u);
    EXPECT_EQ(status.getIgnitionType(*ecu), IGNITION_SPARK);
    EXPECT_FALSE(status.isTestAvailable(*ecu, RMT_MISFIRE));
    EXPECT_FALSE(status.isTestComplete(*ecu, RMT_MISFIRE));

    // A later answer of one ECU leaves another ECU without a word.
    ASSERT_EQ(Decode(status, ecu, COMPRESSION), 4);
    FakeEcu silent(0x7E9);
    EXPECT_EQ(status.getIgnitionType(silent), IGNITION_SPARK);
    EXPECT_FALSE(status.isTestAvailable(silent, RMT_NMHC_CATALYST));
}

TEST(MonitorStatus, NoLiveValuesOneDescription)
{
    auto ecu = std::make_shared<FakeEcu>();
    MonitorStatus since(*ecu);
    MonitorStatusThisCycle cycle(*ecu);
    Decode(since, ecu, SPARK);
    Decode(cycle, ecu, SPARK);

    EXPECT_EQ(since.pid(), 0x01);
    EXPECT_EQ(cycle.pid(), 0x41);
    EXPECT_EQ(since.getRequestData(), (Bytes{0x01, 0x01}));
    EXPECT_EQ(cycle.getRequestData(), (Bytes{0x01, 0x41}));
    EXPECT_EQ(since.timeout(), 2500u);
    EXPECT_EQ(cycle.timeout(), 2500u);
    EXPECT_EQ(since.description(), "Monitor status since DTCs cleared");
    EXPECT_EQ(cycle.description(), "Monitor status this driving cycle");
    EXPECT_TRUE(since.values(*ecu, UNIT_SYSTEM_METRIC).empty());
    EXPECT_TRUE(cycle.values(*ecu, UNIT_SYSTEM_IMPERIAL).empty());
    ASSERT_EQ(since.sensorInfo(*ecu).size(), 1u);
    // The uid is the PID times ten: 0x01 gives 10 and 0x41, which is 65, gives 650.
    EXPECT_EQ(since.sensorInfo(*ecu)[0]->uid(), 10);
    EXPECT_FALSE(since.sensorInfo(*ecu)[0]->isNumeric());
    ASSERT_EQ(cycle.sensorInfo(*ecu).size(), 1u);
    EXPECT_EQ(cycle.sensorInfo(*ecu)[0]->uid(), 650);
}

TEST(MonitorStatus, MonitorNames)
{
    EXPECT_EQ(ReadinessMonitorTestToString(RMT_MISFIRE), "Misfire");
    EXPECT_EQ(ReadinessMonitorTestToString(RMT_COMPRESSION_IGNITION), "NA");
    EXPECT_EQ(ReadinessMonitorTestToString(RMT_EGR_VVT_SYSTEM_SPARK), "EGR and/or VVT System");
    EXPECT_EQ(ReadinessMonitorTestToString(RMT_EGR_VVT_SYSTEM_COMPRESSION), "EGR and/or VVT System");
    EXPECT_EQ(ReadinessMonitorTestToString(RMT_PM_FILTER), "PM filter");
    EXPECT_EQ(ReadinessMonitorTestToString(static_cast<ReadinessMonitorTest>(18)), "NA");
}

} // namespace
