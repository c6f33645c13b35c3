// Live data and trouble codes of the simulated petrol car through the
// repositories, a connection bridge and the library, as the pages read them.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulatedcar.h"
#include "tvn/parameterrepository.h"
#include "tvn/troublecoderepository.h"

namespace tvn {
namespace {

using Id = obd::ParameterIdentifier::Id;
using Texts = std::vector<std::string>;

// The distinct codes of a list, in order (a code may have several records).
Texts Codes(const TroubleCodeRepository::Codes& records)
{
    Texts codes;
    for (const auto& record : records) {
        // Only neighbours are compared: P0133, P0133, P0300 gives P0133, P0300, but a code that
        // returns after a different one is listed again.
        if (codes.empty() || codes.back() != record->code)
            codes.push_back(record->code);
    }
    return codes;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first, because the unsigned subtraction would wrap for a text
    // shorter than the ending. For "850 RPM" and " RPM" the comparison starts at 7 - 4 = 3.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// GoogleTest builds a new fixture for each test, so cleared codes, fault rules and delays do not
// leak into the next one. `car` comes first because the repositories are built from its facade.
class PetrolCar : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so the tests can take an open connection for
    // granted.
    void SetUp() override { ASSERT_TRUE(car.connect()); }
    // The connection closes before the repositories go, as in the program.
    void TearDown() override { car.disconnect(); }

    test::SimulatedCar car{"petrol_can"};
    TroubleCodeRepository codes{car.facade};
    ParameterRepository parameters{car.facade};
};

TEST_F(PetrolCar, EngineSpeedReadingsCarryTheirUnitAndStatisticsGrow)
{
    std::shared_ptr<SensorValueModel> last;
    // Several reads are needed, since after a single one minimum and maximum would be the same
    // reading.
    for (int i = 0; i < 4; ++i) {
        const auto values = parameters.getValues(Id::PID_ENGINE_RPM, true);
        ASSERT_EQ(values.size(), 1u);
        ASSERT_TRUE(values[0]->value);
        last = values[0]->value;
        EXPECT_TRUE(EndsWith(last->current, " RPM")) << last->current;
    }
    // The simulated engine speeds up on every read: the extremes part.
    EXPECT_TRUE(EndsWith(last->minimum, " RPM"));
    EXPECT_NE(last->minimum, last->maximum);
    // With a speed that only rises, the latest reading is also the largest.
    EXPECT_EQ(last->maximum, last->current);
    EXPECT_FALSE(parameters.getPids().empty());
}

TEST_F(PetrolCar, ConfirmedCodesWithDescriptionsAndClearingKeepsPermanentCodes)
{
    bool ok = false;
    const auto confirmed = codes.getConfirmedCodes(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Codes(confirmed), (Texts{"P0133", "P0300"}));
    for (const auto& code : confirmed)
        EXPECT_FALSE(code->description.empty()) << code->code;
    // Checked for null first, because the status is dereferenced on the next line.
    ASSERT_TRUE(codes.getMilStatus(false));
    EXPECT_EQ(*codes.getMilStatus(false), MilStatus::On);

    EXPECT_TRUE(codes.resetTroubleCodes());
    // Reset, since the earlier read left it true and would hide a call that does not set it.
    ok = false;
    EXPECT_TRUE(codes.getConfirmedCodes(false, &ok).empty());
    EXPECT_TRUE(ok) << "an empty list that was read: no codes";
    // P0133 is both confirmed and permanent. Clearing takes it from the first list and leaves it
    // in the second.
    EXPECT_EQ(Codes(codes.getPermanentCodes(false, &ok)), (Texts{"P0133"}));
    EXPECT_TRUE(ok);
    // The lamp goes off although a permanent code remains.
    EXPECT_EQ(*codes.getMilStatus(false), MilStatus::Off);
}

TEST_F(PetrolCar, ACodeReadWithoutAnswerIsAFailureAndTheNextCallReadsAgain)
{
    // The fault has to hit the next code request and spare the one after it, as the two reads
    // below expect.
    car.engine.addFault(elmsim::FaultRule("03", elmsim::FaultKind::NoData, 0, 1));
    // Starts as true, so the failure must be written by the call.
    bool ok = true;
    EXPECT_TRUE(codes.getConfirmedCodes(false, &ok).empty());
    EXPECT_FALSE(ok) << "a read without answer must not show as no codes";
    // The same arguments as the failed call: its empty list must not have been kept as a result.
    EXPECT_EQ(Codes(codes.getConfirmedCodes(false, &ok)), (Texts{"P0133", "P0300"}));
    EXPECT_TRUE(ok);
}

TEST_F(PetrolCar, ClosingTheConnectionEmptiesEveryCache)
{
    // Each cache is filled first, since an empty result after the close would prove nothing about
    // a cache that never held data.
    bool ok = false;
    ASSERT_FALSE(codes.getConfirmedCodes(false, &ok).empty());
    ASSERT_TRUE(codes.getMilStatus(false));
    ASSERT_FALSE(parameters.getValues(Id::PID_VEHICLE_SPEED, false).empty());
    ASSERT_FALSE(parameters.getPids().empty());
    car.disconnect();
    EXPECT_FALSE(codes.isConnected());
    EXPECT_TRUE(codes.getConfirmedCodes(false, &ok).empty());
    EXPECT_FALSE(ok);
    // A null pointer, not MilStatus::Off: an unknown lamp state must not look like a lamp that is
    // off.
    EXPECT_EQ(codes.getMilStatus(false, &ok), nullptr);
    EXPECT_TRUE(parameters.getValues(Id::PID_VEHICLE_SPEED, false).empty());
    EXPECT_TRUE(parameters.getPids().empty());
}

TEST_F(PetrolCar, ClosingWhileAReadIsUnderWayEndsWithinOneRequestTimeOut)
{
    car.engine.setLatency("03", 1000);
    // The lambda has its own `ok`, so the reader thread shares no flag with the test thread.
    auto reader = std::async(std::launch::async, [&] {
        bool ok = false;
        return codes.getConfirmedCodes(false, &ok);
    });
    // The close must meet a request that the adapter already has, not one still to be sent.
    ASSERT_TRUE(car.waitForCommand("03"));
    const auto start = std::chrono::steady_clock::now();
    car.disconnect();
    // Taken right after the call, so the figure covers the close alone and not the wait for the
    // reader.
    const auto took = std::chrono::steady_clock::now() - start;
    // The request's time-out (1.5 s) and the fetch's grace, with room for a
    // sanitizer build.
    EXPECT_LT(took, std::chrono::milliseconds(1550 + 1000));
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    reader.get();
    // Starts as true, so the expectation below shows that the call after the close reports failure
    // itself.
    bool ok = true;
    EXPECT_TRUE(codes.getConfirmedCodes(false, &ok).empty()) << "nothing read before the close is kept";
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace tvn
