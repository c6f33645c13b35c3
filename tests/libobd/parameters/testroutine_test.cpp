/*
 * Runs a test routine request against scripted ECUs and checks the update result, the outcome per
 * ECU and the kept negative response code. A positive answer is stored under its ECU, while a
 * negative code is kept once for the whole routine. The lookup of an ECU without a stored outcome
 * falls back on that code, and only when there is none does it report UNKNOWN and log a line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/testroutine.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

// A row keeps the result of the update apart from that of the ECU, because they can differ: a
// refusal inside a well-formed answer is a successful update with a FAILED outcome.
struct Case {
    const char* name;
    TransportProtocol protocol;
    uint8_t tid;
    std::vector<uint8_t> request;
    std::vector<uint8_t> answer;
    TransactionResult update;
    TestRoutine::Result result;
    int nack;
};

} // namespace

TEST(TestRoutine, RequestsAnswersAndOutcomes)
{
    // On ISO 9141 the third answer byte decides, 0 for acknowledged and 1 for refused, and an
    // answer cut to four bytes is not accepted. On CAN the two-byte echo is enough. In the
    // negative answer the third byte, 0x22, becomes the code.
    const Case cases[] = {
        {"can ack", TP_CAN_11BIT, 0x01, {0x08, 0x01}, {0x48, 0x01}, TR_SUCCESS, TestRoutine::ACKNOWLEDGED, 0},
        {"iso ack",
         TP_ISO_9141,
         0x02,
         {0x08, 0x02, 0, 0, 0, 0, 0},
         {0x48, 0x02, 0, 0, 0, 0, 0},
         TR_SUCCESS,
         TestRoutine::ACKNOWLEDGED,
         0},
        {"iso refused",
         TP_ISO_9141,
         0x02,
         {0x08, 0x02, 0, 0, 0, 0, 0},
         {0x48, 0x02, 0x01, 0, 0, 0, 0},
         TR_SUCCESS,
         TestRoutine::FAILED,
         0},
        {"iso short",
         TP_ISO_9141,
         0x02,
         {0x08, 0x02, 0, 0, 0, 0, 0},
         {0x48, 0x02, 0, 0},
         TR_FAILURE,
         TestRoutine::UNKNOWN,
         0},
        {"negative", TP_CAN_11BIT, 0x01, {0x08, 0x01}, {0x7F, 0x08, 0x22}, TR_FAILURE, TestRoutine::FAILED, 0x22},
        {"other tid", TP_CAN_11BIT, 0x01, {0x08, 0x01}, {0x48, 0x02}, TR_FAILURE, TestRoutine::UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto ecu = std::make_shared<FakeEcu>(0x7E8);
        ecu->setTransportProtocol(c.protocol);
        auto proxy = std::make_shared<FakeObdProxy>();
        proxy->addEcu(ecu);
        proxy->script(c.request, {{0x7E8, c.answer}});
        TestRoutine routine(c.tid, c.protocol);
        EXPECT_EQ(routine.getRequestData(), c.request);
        EXPECT_EQ(routine.update(proxy), c.update);
        EXPECT_EQ(routine.result(*ecu), c.result);
        EXPECT_EQ(routine.nack(), c.nack);
        // This count has to follow the call of result, which writes the line.
        EXPECT_EQ(log.count("invalid ECU id 2024"), c.result == TestRoutine::UNKNOWN ? 1 : 0);
    }
}

TEST(TestRoutine, TwoEcusOneRefusing)
{
    LogCapture log;
    auto first = std::make_shared<FakeEcu>(0x7E8);
    auto second = std::make_shared<FakeEcu>(0x7E9);
    auto silent = std::make_shared<FakeEcu>(0x7EA);
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->addEcu(first);
    proxy->addEcu(second);
    proxy->script({0x08, 0x01}, {{0x7E8, {0x48, 0x01}}, {0x7E9, {0x7F, 0x08, 0x12}}});
    TestRoutine routine(0x01, TP_CAN_11BIT);
    // One acknowledged answer is enough for success, although the other ECU refused.
    EXPECT_EQ(routine.update(proxy), TR_SUCCESS);
    EXPECT_EQ(routine.result(*first), TestRoutine::ACKNOWLEDGED);
    EXPECT_EQ(routine.result(*second), TestRoutine::FAILED);
    // The kept code also marks an ECU that gave no answer at all.
    EXPECT_EQ(routine.result(*silent), TestRoutine::FAILED);
    EXPECT_EQ(log.count("invalid ECU id"), 0);
}
