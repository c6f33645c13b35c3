/*
 * Runs the trouble code service against two fake ECUs whose answers are scripted per request
 * bytes. Each call passes from the service through the process-wide dispatcher to the fake proxy,
 * which records the exchange, so tests can check both the result and what was asked. A recurring
 * rule is that the answer must come from the currently selected ECU; another ECU's reply does not
 * count. The ok flag separates a read that found nothing from one that failed, and so it is preset
 * to the opposite value where that difference is tested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "logcapture.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/services/connectionservice.h"
#include "obd/services/itroublecodeservice.h"
#include "testfacade.h"
#include "virtualclock.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;
using obd::test::TestFacade;

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;
using Ids = std::vector<ParameterIdentifier::Id>;

// An ECU whose freeze-frame configuration cannot be read.
class BrokenCodeEcu : public FakeEcu {
public:
    using FakeEcu::FakeEcu;
    // Throws from inside ECU code, so a test can see whether the exception gets out of the
    // service.
    bool detectFreezeFrameConfiguration(uint8_t) override { throw std::runtime_error("frame lost"); }
};

// Takes the code text of each record, keeping order and duplicates, so that several records for
// one code stay visible in a comparison.
Texts Codes(const std::vector<std::shared_ptr<DtcDataModel>>& records)
{
    Texts texts;
    for (const auto& record : records) {
        texts.push_back(record->code);
    }
    return texts;
}

// The virtual clock is the first member, so it is in place before the services are built and goes
// away after them. Service and dispatcher must reach the same fake proxy, or scripted answers
// would not meet the requests.
struct TroubleCodeServiceTest : ::testing::Test {
    // The fake answers at once; on virtual time a caller's wait for it never
    // expires however slowly the machine runs, and no keep-alive is sent.
    obd::test::ScopedVirtualClock time;
    std::shared_ptr<TestFacade> facade = std::make_shared<TestFacade>();
    std::shared_ptr<FakeEcu> engine = std::make_shared<FakeEcu>(0x7E8);
    std::shared_ptr<FakeEcu> gearbox = std::make_shared<FakeEcu>(0x7E9);
    std::shared_ptr<IConnectionService> connection = ConnectionServiceBuilder::create(facade);
    std::shared_ptr<ITroubleCodeService> service = TroubleCodeServiceBuilder::create(facade, connection);

    TroubleCodeServiceTest()
    {
        facade->proxy().addEcu(engine);
        facade->proxy().addEcu(gearbox);
        Dispatcher::getInstance().setProxy(facade->fakeProxy());
    }
    // The dispatcher is a singleton that outlives the fixture. It is cancelled in the destructor
    // body, before the members it works with are destroyed.
    ~TroubleCodeServiceTest() override { Dispatcher::getInstance().cancel(); }

    std::size_t sent() const { return facade->proxy().exchanges().size(); }
};

TEST_F(TroubleCodeServiceTest, WithoutConnectionOrEcuNothingIsSent)
{
    // These PIDs are listed as supported so that an empty result comes from the missing connection
    // and not from a PID the ECU lacks.
    engine->addSupported(OBD_MODE_CURRENT_DATA, {0x21, 0x31, 0x4D, 0x4E});
    engine->addSupported(OBD_MODE_FREEZE_FRAME, {0x02, 0x0C});
    // Run in two states, before the first open and after a close. The flag goes back to true
    // before each call that takes it, so a false must have been written by that call.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        bool ok = true;
        EXPECT_TRUE(service->fetchConfirmedCodes(&ok).empty());
        EXPECT_FALSE(ok);
        ok = true;
        EXPECT_TRUE(service->fetchPendingCodes(&ok).empty());
        EXPECT_FALSE(ok);
        ok = true;
        EXPECT_TRUE(service->fetchPermanentCodes(&ok).empty());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(service->fetchMilStatus());
        EXPECT_FALSE(service->fetchDistance(true));
        EXPECT_FALSE(service->fetchDistance(false));
        EXPECT_FALSE(service->fetchRuntime(true));
        EXPECT_FALSE(service->fetchRuntime(false));
        ok = true;
        EXPECT_FALSE(service->fetchFreezeFrameTroubleCode(0, &ok));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(service->fetchFreezeFramePids(0).empty());
        EXPECT_FALSE(service->resetCodes());
        EXPECT_EQ(sent(), 0u);
    };
    check("never connected");
    LogCapture log;
    bool ok = true;
    // Without a connection this read fails quietly: the flag turns false and the log stays empty.
    EXPECT_FALSE(service->fetchFreezeFrameParameter(0, ParameterIdentifier::PID_ENGINE_RPM, &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.entries().empty());

    facade->open();
    facade->close();
    check("closed again");
    // Opening and closing alone neither reads a freeze-frame configuration nor resets one.
    EXPECT_TRUE(engine->detectedFrames().empty());
    EXPECT_EQ(engine->resetFreezeFrameCalls(), 0);
}

TEST_F(TroubleCodeServiceTest, CodeListsOfTheCurrentEcu)
{
    facade->open();
    // After the reply byte 43 comes the number of codes, then two bytes for each: 02, 01 33, 02 20
    // gives P0133 and P0220. The gearbox answers the same request with P0715, which must stay out
    // of the list until that ECU is selected.
    facade->proxy().script({0x03}, {{0x7E8, {0x43, 0x02, 0x01, 0x33, 0x02, 0x20}}, {0x7E9, {0x43, 0x01, 0x07, 0x15}}});
    facade->proxy().script({0x07}, {{0x7E8, {0x47, 0x01, 0x01, 0x71}}});
    facade->proxy().script({0x0A}, {{0x7E8, {0x4A, 0x00}}});
    bool ok = false;
    EXPECT_EQ(Codes(service->fetchConfirmedCodes(&ok)), (Texts{"P0133", "P0220"}));
    EXPECT_TRUE(ok);
    // One code, one record per database entry.
    EXPECT_EQ(Codes(service->fetchPendingCodes(&ok)), (Texts{"P0171", "P0171", "P0171"}));
    EXPECT_TRUE(ok);
    // The answer 4A 00 announces zero codes, so the list is empty but the read succeeded. The flag
    // starts false to show that the call sets it true.
    ok = false;
    EXPECT_TRUE(service->fetchPermanentCodes(&ok).empty());
    EXPECT_TRUE(ok);
    // The flag is optional; the call must work without it.
    EXPECT_TRUE(service->fetchPermanentCodes().empty());

    // The same scripted exchange is played again, and the selection alone decides whose codes come
    // back.
    facade->ecuManager()->selectEcu(0x7E9);
    EXPECT_EQ(Codes(service->fetchConfirmedCodes(&ok)), (Texts{"P0715"}));
    EXPECT_TRUE(ok);
}

TEST_F(TroubleCodeServiceTest, AFailedReadIsNotAnEmptyList)
{
    facade->open();
    LogCapture log;
    // Only another ECU answered.
    facade->proxy().script({0x03}, {{0x7E9, {0x43, 0x01, 0x07, 0x15}}});
    // The current ECU refused.
    facade->proxy().script({0x07}, {{0x7E8, {0x7F, 0x07, 0x11}}, {0x7E9, {0x47, 0x00}}});
    // The current ECU's answer is malformed.
    facade->proxy().script({0x0A}, {{0x7E8, {0x4A, 0x02, 0x01, 0x33}}, {0x7E9, {0x4A, 0x00}}});
    // Three ways to fail, each with an empty list and a false flag. In the last, 4A 02 01 33
    // announces two codes but carries the bytes of one, and the gearbox's valid empty answer must
    // not hide that.
    bool ok = true;
    EXPECT_TRUE(service->fetchConfirmedCodes(&ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(service->fetchPendingCodes(&ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(service->fetchPermanentCodes(&ok).empty());
    EXPECT_FALSE(ok);
    // No answer at all, and an exchange that throws.
    facade->proxy().script({0x03}, {}, TR_TIMEOUT);
    ok = true;
    EXPECT_TRUE(service->fetchConfirmedCodes(&ok).empty());
    EXPECT_FALSE(ok);
    // The exception is thrown inside the exchange and must reach the caller as a false flag, not
    // as an exception.
    facade->proxy().scriptThrow({0x07}, [] { throw std::runtime_error("parser out of memory"); });
    ok = true;
    EXPECT_TRUE(service->fetchPendingCodes(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(TroubleCodeServiceTest, MilStatusOfTheCurrentEcu)
{
    facade->open();
    struct Case {
        const char* what;
        FakeObdProxy::Responses answers;
        int expected; // -1: no status
    };
    // The top bit of the first data byte is the lamp and the low seven bits count codes: 83 is
    // lamp on with three codes, 03 is lamp off with three codes. So a stored code alone does not
    // mean that the lamp is on.
    const Case cases[] = {
        {"lamp on, three codes", {{0x7E8, {0x41, 0x01, 0x83, 0x07, 0x65, 0x04}}}, 1},
        {"lamp off", {{0x7E8, {0x41, 0x01, 0x03, 0x07, 0x65, 0x04}}, {0x7E9, {0x41, 0x01, 0x81, 0, 0, 0}}}, 0},
        // Another ECU's lamp says nothing about the current one's.
        {"only another ECU answered", {{0x7E9, {0x41, 0x01, 0x81, 0x00, 0x00, 0x00}}}, -1},
        {"short answer", {{0x7E8, {0x41, 0x01, 0x83}}, {0x7E9, {0x41, 0x01, 0x00, 0x00, 0x00, 0x00}}}, -1},
        {"no answer", {}, -1},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        facade->proxy().script({0x01, 0x01}, c.answers);
        const auto status = service->fetchMilStatus();
        if (c.expected < 0) {
            EXPECT_FALSE(status);
        } else {
            // Stops here if there is no status, as the next line dereferences it.
            ASSERT_TRUE(status);
            EXPECT_EQ(*status, c.expected == 1 ? ITroubleCodeService::On : ITroubleCodeService::Off);
        }
    }
    const auto exchanges = facade->proxy().exchanges();
    ASSERT_FALSE(exchanges.empty());
    // The latest request of the loop must have been sent with a time-out of 2500 ms.
    EXPECT_EQ(exchanges.back().timeoutMs, 2500u);
}

TEST_F(TroubleCodeServiceTest, DistancesAndRunTimesOfSupportedPidsOnly)
{
    // PID 0x31 is left out on purpose, and 0x4E is supported but answered by the gearbox alone, so
    // each of the two second fetches below fails for a different reason.
    engine->addSupported(OBD_MODE_CURRENT_DATA, {0x21, 0x4D, 0x4E});
    facade->open();
    facade->proxy().script({0x01, 0x21}, {{0x7E8, {0x41, 0x21, 0x00, 0x2A}}});
    facade->proxy().script({0x01, 0x4D}, {{0x7E8, {0x41, 0x4D, 0x00, 0x1E}}});
    facade->proxy().script({0x01, 0x4E}, {{0x7E9, {0x41, 0x4E, 0x03, 0xE8}}});

    const auto distance = service->fetchDistance(true);
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->uid, Pid2Uid(ParameterIdentifier::Id(0x21)));
    EXPECT_EQ(distance->description, "Distance Traveled While MIL is Activated");
    EXPECT_EQ(distance->unit, UNIT_KM);
    // The record carries its value as text and has no numeric part. The data bytes 00 2A are 42,
    // and 00 1E in the run time below is 30.
    EXPECT_FALSE(distance->numeric);
    ASSERT_TRUE(distance->value);
    EXPECT_EQ(distance->value->uid, distance->uid);
    EXPECT_EQ(distance->value->value, "42");

    const auto runtime = service->fetchRuntime(true);
    ASSERT_TRUE(runtime);
    ASSERT_TRUE(runtime->value);
    EXPECT_EQ(runtime->value->value, "30");

    // PID 0x31 is not listed: nothing is asked.
    const std::size_t before = sent();
    EXPECT_FALSE(service->fetchDistance(false));
    EXPECT_EQ(sent(), before);
    // Only another ECU answered.
    EXPECT_FALSE(service->fetchRuntime(false));
}

TEST_F(TroubleCodeServiceTest, FreezeFrameCodeAndPids)
{
    // The PID list drops those that hold no frame reading: 0x00, 0x20 and 0x40, which only
    // announce further PIDs, 0x02, which names the code that stored the frame, and 0x01. Frame 1
    // therefore shrinks from five ids to 0x0C and 0x41.
    engine->setSupportedIds(OBD_MODE_FREEZE_FRAME, {0x01, 0x02, 0x04, 0x05, 0x0C, 0x0D, 0x20, 0x21}, 0);
    engine->setSupportedIds(OBD_MODE_FREEZE_FRAME, {0x00, 0x02, 0x0C, 0x40, 0x41}, 1);
    facade->open();
    EXPECT_EQ(service->fetchFreezeFramePids(0),
              (Ids{Ids::value_type(0x04), Ids::value_type(0x05), Ids::value_type(0x0C), Ids::value_type(0x0D),
                   Ids::value_type(0x21)}));
    EXPECT_EQ(service->fetchFreezeFramePids(1), (Ids{Ids::value_type(0x0C), Ids::value_type(0x41)}));
    // Each frame's configuration was detected once, in the order asked.
    EXPECT_EQ(engine->detectedFrames(), (Bytes{0, 1}));

    // The request names service, PID and frame. The reply repeats the PID and the frame before the
    // two code bytes, so 42 02 00 03 00 yields 03 00, which is P0300.
    facade->proxy().script({0x02, 0x02, 0x00}, {{0x7E8, {0x42, 0x02, 0x00, 0x03, 0x00}}});
    bool ok = false;
    const auto code = service->fetchFreezeFrameTroubleCode(0, &ok);
    ASSERT_TRUE(code);
    EXPECT_TRUE(ok);
    EXPECT_EQ(code->code, "P0300");
    EXPECT_EQ(code->manufacturer, "Generic");
    // 00 00: the frame holds no code, which is an answer.
    facade->proxy().script({0x02, 0x02, 0x01}, {{0x7E8, {0x42, 0x02, 0x01, 0x00, 0x00}}});
    EXPECT_FALSE(service->fetchFreezeFrameTroubleCode(1, &ok));
    EXPECT_TRUE(ok);
    // Neither frame 2 nor the ECU's status is answered here, so it stays unknown whether the frame
    // exists, and the read counts as failed.
    EXPECT_FALSE(service->fetchFreezeFrameTroubleCode(2, &ok));
    EXPECT_FALSE(ok);
    // No answer for the frame from an ECU that still answers its status
    // (another ECU's status is not its own): no such frame is stored.
    facade->proxy().script({0x01, 0x01}, {{0x7E9, {0x41, 0x01, 0x81, 0x00, 0x00, 0x00}}});
    ok = true;
    EXPECT_FALSE(service->fetchFreezeFrameTroubleCode(2, &ok));
    EXPECT_FALSE(ok);
    facade->proxy().script({0x01, 0x01}, {{0x7E8, {0x41, 0x01, 0x83, 0x07, 0x65, 0x04}}});
    // Counts requests for the code of frame 2 alone, so the status request made in between does
    // not change the number.
    const auto frameRequests = [&] {
        std::size_t n = 0;
        for (const auto& exchange : facade->proxy().exchanges())
            n += exchange.request == Bytes{0x02, 0x02, 0x02} ? 1 : 0;
        return n;
    };
    // Earlier calls already asked for this frame, so the check needs the difference and not the
    // total.
    const std::size_t asked = frameRequests();
    EXPECT_FALSE(service->fetchFreezeFrameTroubleCode(2, &ok));
    EXPECT_TRUE(ok);
    // Asked once more after the status came: a link just back may have lost the first.
    EXPECT_EQ(frameRequests(), asked + 2);

    // Without PID 02 in frame 0 the ECU holds no freeze frame.
    facade->ecuManager()->selectEcu(0x7E9);
    gearbox->setSupportedIds(OBD_MODE_FREEZE_FRAME, {0x0C}, 0);
    gearbox->setSupportedIds(OBD_MODE_FREEZE_FRAME, {0x02, 0x0C}, 1);
    LogCapture log;
    // Frame 1 lists PID 02 and still comes back empty, because frame 0 decides for both. The log
    // names the frame that was asked for.
    EXPECT_TRUE(service->fetchFreezeFramePids(0).empty());
    EXPECT_TRUE(service->fetchFreezeFramePids(1).empty());
    EXPECT_EQ(log.texts(), (Texts{"No freeze frame available for frame #0", "No freeze frame available for frame #1"}));
}

TEST_F(TroubleCodeServiceTest, FreezeFrameParameter)
{
    facade->open();
    LogCapture log;
    // An id without parameter: nothing of it can be read, which is no failure.
    bool ok = false;
    // The log prints ids in decimal, so 0x1FF appears as 511, and engine speed, 0x0C, as 12
    // further down.
    EXPECT_FALSE(service->fetchFreezeFrameParameter(0, ParameterIdentifier::Id(0x1FF), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(log.count("No such parameter (511)"), 1);

    facade->proxy().script({0x02, 0x0C, 0x00}, {{0x7E8, {0x42, 0x0C, 0x00, 0x1A, 0xF8}}});
    ok = false;
    // Engine speed is sent in quarter turns: 1A F8 is 6904, and 6904 / 4 = 1726.
    const auto rpm = service->fetchFreezeFrameParameter(0, ParameterIdentifier::PID_ENGINE_RPM, &ok);
    ASSERT_TRUE(rpm);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rpm->id, ParameterIdentifier::PID_ENGINE_RPM);
    ASSERT_EQ(rpm->sensors.size(), 1u);
    ASSERT_TRUE(rpm->sensors[0]->value);
    EXPECT_EQ(rpm->sensors[0]->value->value, "1726");
    EXPECT_FALSE(rpm->sensors[0]->numeric);

    // Unanswered: a failed read.
    log.clear();
    ok = true;
    EXPECT_FALSE(service->fetchFreezeFrameParameter(1, ParameterIdentifier::PID_ENGINE_RPM, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.count("Failed to update parameter (12)"), 1);

    // Only another ECU answered: the current ECU's value was not read.
    facade->proxy().script({0x02, 0x0C, 0x02}, {{0x7E9, {0x42, 0x0C, 0x02, 0x1A, 0xF8}}});
    ok = true;
    // Unlike the unanswered read above, this one hands back a parameter with its sensor but
    // without a value. The flag is what tells the caller that the read failed.
    const auto other = service->fetchFreezeFrameParameter(2, ParameterIdentifier::PID_ENGINE_RPM, &ok);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->sensors.size(), 1u);
    EXPECT_FALSE(other->sensors[0]->value);
}

TEST_F(TroubleCodeServiceTest, ClearingAcknowledgedOrRefused)
{
    facade->open();
    LogCapture log;
    // 7F 04 22 is a refusal of service 04. When no ECU clears, no freeze-frame configuration is
    // reset either.
    facade->proxy().script({0x04}, {{0x7E8, {0x7F, 0x04, 0x22}}});
    EXPECT_FALSE(service->resetCodes());
    EXPECT_EQ(engine->resetFreezeFrameCalls(), 0);

    // Only the gearbox clears: its freeze frames are learned again, but the
    // current ECU did not clear.
    facade->proxy().script({0x04}, {{0x7E8, {0x7F, 0x04, 0x22}}, {0x7E9, {0x44}}});
    EXPECT_FALSE(service->resetCodes());
    // The id is logged in decimal: 2024 is 0x7E8, the current ECU.
    EXPECT_EQ(log.count("invalid ECU id 2024"), 1);

    facade->proxy().script({0x04}, {{0x7E8, {0x44}}, {0x7E9, {0x44}}});
    EXPECT_TRUE(service->resetCodes());
    // The total covers all three rounds. The engine was reset twice although it acknowledged once.
    EXPECT_EQ(engine->resetFreezeFrameCalls(), 2);
}

TEST_F(TroubleCodeServiceTest, NoExceptionLeavesACall)
{
    auto broken = std::make_shared<BrokenCodeEcu>(0x7EA);
    facade->proxy().addEcu(broken);
    facade->open();
    facade->ecuManager()->selectEcu(0x7EA);
    LogCapture log;
    // The inner check looks at the result and the outer one at the exception. The caller gets an
    // empty list, while the log keeps the method's name and the exception's text.
    EXPECT_NO_THROW(EXPECT_TRUE(service->fetchFreezeFramePids(0).empty()));
    EXPECT_EQ(log.count("TroubleCodeService::fetchFreezeFramePids failed: frame lost"), 1);
}

// Both services share one facade and one connection service, and the pointers are compared, so
// handing out a stored instance would fail.
TEST(TroubleCodeServiceBuilder, ANewServiceOnEveryCall)
{
    auto facade = std::make_shared<TestFacade>();
    auto connection = ConnectionServiceBuilder::create(facade);
    auto first = TroubleCodeServiceBuilder::create(facade, connection);
    auto second = TroubleCodeServiceBuilder::create(facade, connection);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
}

} // namespace
