/*
 * Checks an oxygen sensor test query from its request bytes to the finished record. Test id and
 * sensor location fix the request, in which the location becomes a bit mask. An answer arrives
 * through setResponseData(), or through update() with the fake proxy, is scaled by test id and
 * judged against its limits, and is then kept per ECU for getResult(). An answer that is too short
 * is refused and leaves no record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/oxygensensortestresult.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// Opens the signature for the request table.
class OpenResult : public OxygenSensorTestResult {
public:
    using OxygenSensorTestResult::getSignature;
    using OxygenSensorTestResult::OxygenSensorTestResult;
};

TEST(OxygenSensorTestResult, RequestAndSignatureCarryTheSensorMask)
{
    struct Case {
        uint8_t tid;
        OxygenSensorLocation location;
        uint8_t mask;
    };
    // The mask alone does not name a sensor: OSL_B2S1 and OSL_B3S1 both give 0x10, and OSL_B2S4
    // and OSL_B4S2 both give 0x80. The expected values must therefore stay tied to the location
    // constant.
    const Case cases[] = {
        {0x01, OSL_B1S1, 0x01}, {0x05, OSL_B1S4, 0x08}, {0x05, OSL_B2S1, 0x10}, {0x07, OSL_B2S4, 0x80},
        {0x05, OSL_B3S1, 0x10}, {0x09, OSL_B3S2, 0x20}, {0x0A, OSL_B4S1, 0x40}, {0x0A, OSL_B4S2, 0x80},
    };
    for (const Case& c : cases) {
        OpenResult query(c.tid, c.location);
        EXPECT_EQ(query.getRequestData(), (Bytes{0x05, c.tid, c.mask})) << "location " << c.location;
        // The signature is the request with 0x40 added to the first byte, so 0x05 becomes 0x45,
        // while test id and mask stay as they are. The answers in the tables below start with the
        // same three bytes.
        EXPECT_EQ(query.getSignature(), (Bytes{0x45, c.tid, c.mask})) << "location " << c.location;
        EXPECT_EQ(query.timeout(), 1500u);
    }
}

// After the three leading bytes come value, minimum and maximum, one byte each. The constant tests
// use the value alone and take the ends of the scaled byte range as limits.
TEST(OxygenSensorTestResult, Records)
{
    struct Case {
        const char* name;
        uint8_t tid;
        OxygenSensorLocation location;
        Bytes answer;
        std::string description;
        std::string value;
        std::string minimum;
        std::string maximum;
        int status;
        MeasurementUnit unit;
    };
    // For test id 0x01 a count is 0.005 V: 0x5A is 90, so 0.450, and the largest byte 255 gives
    // the maximum 1.275. For 0x05 a count is 0.004 s, so 0x40 is 0.256 and exceeds 0x30, which is
    // 0.192. Both limits are inclusive, as the cases for 0x09 and 0x0A show. Test id 0x04 ignores
    // the bytes after its value, and 0x61 ignores a seventh byte.
    const Case cases[] = {
        {"constant threshold: value alone",
         0x01,
         OSL_B1S1,
         {0x45, 0x01, 0x01, 0x5A},
         "Rich to lean sensor threshold voltage (constant)",
         "0.450",
         "0.000",
         "1.275",
         0,
         UNIT_VOLT},
        {"constant threshold ignores extra bytes",
         0x04,
         OSL_B1S2,
         {0x45, 0x04, 0x02, 0xFF, 0x10, 0x20},
         "High sensor voltage for switch time calculation (constant)",
         "1.275",
         "0.000",
         "1.275",
         0,
         UNIT_VOLT},
        {"value above the maximum",
         0x05,
         OSL_B2S1,
         {0x45, 0x05, 0x10, 0x40, 0x10, 0x30},
         "Rich to lean sensor switch time (calculated)",
         "0.256",
         "0.064",
         "0.192",
         1,
         UNIT_SECOND},
        {"value below the minimum",
         0x07,
         OSL_B1S1,
         {0x45, 0x07, 0x01, 0x0F, 0x10, 0x30},
         "Minimum sensor voltage for test cycle (calculated)",
         "0.075",
         "0.080",
         "0.240",
         1,
         UNIT_VOLT},
        {"value equal to the minimum",
         0x09,
         OSL_B1S1,
         {0x45, 0x09, 0x01, 0x10, 0x10, 0x30},
         "Time between sensor transitions (calculated)",
         "0.64",
         "0.64",
         "1.92",
         0,
         UNIT_SECOND},
        {"value equal to the maximum",
         0x0A,
         OSL_B1S1,
         {0x45, 0x0A, 0x01, 0x30, 0x10, 0x30},
         "Sensor period (calculated)",
         "1.92",
         "0.64",
         "1.92",
         0,
         UNIT_SECOND},
        {"no scaling rule: raw numbers",
         0x0B,
         OSL_B1S1,
         {0x45, 0x0B, 0x01, 0x05, 0x01, 0x09},
         "Not applicable",
         "5",
         "1",
         "9",
         0,
         UNIT_NONE},
        {"manufacturer test in hertz",
         0x61,
         OSL_B1S1,
         {0x45, 0x61, 0x01, 0x0A, 0x00, 0x64, 0x77},
         "Manufacturer Defined Test",
         "1.0",
         "0.0",
         "10.0",
         0,
         UNIT_HZ},
    };
    for (const Case& c : cases) {
        auto ecu = std::make_shared<FakeEcu>(0x10);
        ecu->setTransportProtocol(TP_ISO_9141);
        OxygenSensorTestResult query(c.tid, c.location);
        ASSERT_TRUE(query.setResponseData(ecu, c.answer)) << c.name;
        auto record = query.getResult(ecu);
        // Fatal, because the lines below dereference the record.
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->tid, c.tid) << c.name;
        EXPECT_EQ(record->description, c.description) << c.name;
        EXPECT_EQ(record->value, c.value) << c.name;
        EXPECT_EQ(record->minimum, c.minimum) << c.name;
        EXPECT_EQ(record->maximum, c.maximum) << c.name;
        EXPECT_EQ(record->status, c.status) << c.name;
        EXPECT_EQ(record->unit, c.unit) << c.name;
    }
}

TEST(OxygenSensorTestResult, ShortAnswersAreRejected)
{
    struct Case {
        uint8_t tid;
        Bytes answer;
        std::string fatal;
    };
    // The needed length depends on the test id: four bytes are enough for the constant test 0x01,
    // but 0x07 needs six because it brings its own limits. The two checks have different messages,
    // and the second one names the test id.
    const Case cases[] = {
        {0x01, {0x45, 0x01, 0x01}, "Invalid number of data bytes: 3"},
        {0x07, {0x45, 0x07, 0x01, 0x50}, "TID 7: invalid number of data bytes: 4"},
        {0x07, {0x45, 0x07, 0x01, 0x50, 0x10}, "TID 7: invalid number of data bytes: 5"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto ecu = std::make_shared<FakeEcu>(0x10);
        OxygenSensorTestResult query(c.tid, OSL_B1S1);
        EXPECT_FALSE(query.setResponseData(ecu, c.answer)) << c.fatal;
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), std::vector<std::string>{c.fatal});
        // Clears the rejection message, so that the error entry checked below can come from
        // getResult() alone. Its 16 is the ECU id 0x10 in decimal.
        log.clear();
        EXPECT_EQ(query.getResult(ecu), nullptr);
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"invalid ECU id 16"});
    }
}

TEST(OxygenSensorTestResult, UpdateKeepsOneRecordPerEcu)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto first = std::make_shared<FakeEcu>(0x10);
    auto second = std::make_shared<FakeEcu>(0x18);
    proxy->addEcu(first);
    proxy->addEcu(second);
    // Both ECUs answer the same request with limits 0x10 and 0x30. The value 0x20 lies between
    // them and 0x40 above, so the different statuses show that neither record replaced the other.
    proxy->script({0x05, 0x05, 0x10},
                  {{0x10, {0x45, 0x05, 0x10, 0x20, 0x10, 0x30}}, {0x18, {0x45, 0x05, 0x10, 0x40, 0x10, 0x30}}});
    OxygenSensorTestResult query(0x05, OSL_B2S1);
    ASSERT_EQ(query.update(proxy), TR_SUCCESS);
    EXPECT_EQ(query.getResult(first)->status, 0);
    EXPECT_EQ(query.getResult(second)->status, 1);
}

} // namespace
