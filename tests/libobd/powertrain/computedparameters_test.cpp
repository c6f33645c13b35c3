// The computed parameters on the dispatcher's worker: a fetch waits for all
// the requests of one update, and the class-wide samples are read by the
// fetching threads while the worker writes them.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dispatchtesting.h"
#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/dieselconsumption.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "obd/powertrain/gasconsumptionmaf.h"
#include "obd/powertrain/gasconsumptionmap.h"
#include "obd/powertrain/torque.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/scheduling/fetcher.h"

using namespace obd;
using namespace obd::test;
using namespace dispatchtesting;

namespace {

// Connects the process-wide dispatcher to a scripted ECU for each test. The ECU uses KWP2000,
// where the computed parameters ask their PIDs one by one, so the script has one answer per PID
// and no combined one.
class ComputedFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetComputedParameters();
        ecu = std::make_shared<FakeEcu>(0x7E8);
        ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x33}).setTransportProtocol(TP_KWP2000);
        proxy->addEcu(ecu);
        // The answers stand for 150 kPa manifold pressure, 0x1F40 / 4 = 2000 rpm, 50 km/h, 65 - 40
        // = 25 °C, 0x03E8 / 100 = 10 g/s and 100 kPa outside.
        proxy->script({0x01, 0x0B}, {{0x7E8, {0x41, 0x0B, 150}}});
        proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1F, 0x40}}});
        proxy->script({0x01, 0x0D}, {{0x7E8, {0x41, 0x0D, 50}}});
        proxy->script({0x01, 0x0F}, {{0x7E8, {0x41, 0x0F, 65}}});
        proxy->script({0x01, 0x10}, {{0x7E8, {0x41, 0x10, 0x03, 0xE8}}});
        proxy->script({0x01, 0x33}, {{0x7E8, {0x41, 0x33, 100}}});
        Dispatcher::getInstance().setProxy(proxy);
    }
    void TearDown() override
    {
        // The dispatcher is a singleton and outlives the fixture. Its work is cancelled first and
        // the proxy taken away next, before the samples are emptied, so that nothing of this test
        // reaches the following one.
        Dispatcher::getInstance().cancel();
        Dispatcher::getInstance().setProxy(nullptr);
        ResetComputedParameters();
    }

    // Declared first and so destroyed last: the clock outlasts the proxy and the ECU.
    ScopedClock time{100000};
    std::shared_ptr<FakeObdProxy> proxy = std::make_shared<FakeObdProxy>();
    std::shared_ptr<FakeEcu> ecu;
    LogCapture log;
};

// Every exchange takes 1400 ms, close to a single request's 1500 ms time-out;
// the last one answers only after the waiting fetch has looked at the clock.
TEST_F(ComputedFetch, FetchWaitsForEveryRequestOfTheUpdate)
{
    struct Case {
        const char* what;
        std::shared_ptr<PowertrainParameter> parameter;
        // The number of single-PID exchanges in one update, which the fetch has to sit through.
        // With four of them it takes 4 * 1400 = 5600 ms, far beyond the 1500 ms of one request.
        int requests;
    };
    const std::vector<Case> cases = {
        {"boost", std::make_shared<BoostPressure>(*ecu), 2},
        {"torque", std::make_shared<Torque>(*ecu, 1500), 2},
        {"petrol by air flow", std::make_shared<GasConsumptionMaf>(*ecu), 2},
        {"speed density", std::make_shared<GasConsumptionMap>(*ecu), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Atomic because the callback counts on the dispatcher's worker while the test thread
        // reads the result.
        std::atomic<int> exchanges{0};
        proxy->setOnExecute([&](const std::vector<uint8_t>& request) {
            // The keep-alive must neither be counted nor move the clock, or the number of
            // exchanges would depend on timing.
            if (request == std::vector<uint8_t>{0x01, 0x00})
                return; // the idle link's keep-alive
            time.clock.advance(1400);
            // Holds back the last answer until the clock has been read again, so a fetch with too
            // short a time-out would notice it and give up before the answer arrives.
            if (++exchanges == c.requests)
                time.clock.waitForReads(2);
        });
        EXPECT_TRUE(Fetcher<PowertrainParameter>(c.parameter).fetch());
        EXPECT_EQ(exchanges.load(), c.requests);
        // The callback refers to locals of this loop pass and must be removed before they go out
        // of scope.
        proxy->setOnExecute(nullptr);
        time.clock.advance(6000);
    }
}

// The worker updates while other threads read the values and a new
// connection empties the samples.
TEST_F(ComputedFetch, SamplesAreSharedSafelyBetweenThreads)
{
    std::atomic<bool> done{false};
    // The reader has its own parameter objects, so what it shares with the worker is the
    // class-wide samples. The values are dropped: the test is about reading them during a change,
    // not about their content.
    std::thread reader([&] {
        BoostPressure boost(*ecu);
        EnginePower power(*ecu, 1500);
        Torque torque(*ecu, 1500);
        GasConsumptionMaf maf(*ecu);
        GasConsumptionMap map(*ecu);
        while (!done.load()) {
            boost.values(*ecu, UNIT_SYSTEM_METRIC);
            power.values(*ecu, UNIT_SYSTEM_IMPERIAL);
            torque.values(*ecu, UNIT_SYSTEM_METRIC);
            maf.values(*ecu, UNIT_SYSTEM_METRIC);
            map.values(*ecu, UNIT_SYSTEM_METRIC);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i) {
        time.clock.advance(100);
        // These checks are EXPECT and not ASSERT: an early return would destroy a thread that is
        // still joinable, which ends the program.
        EXPECT_TRUE(Fetcher<PowertrainParameter>(std::make_shared<BoostPressure>(*ecu)).fetch());
        EXPECT_TRUE(Fetcher<PowertrainParameter>(std::make_shared<Torque>(*ecu, 1500)).fetch());
        EXPECT_TRUE(Fetcher<PowertrainParameter>(FuelConsumptionFactory(ecu, IGNITION_SPARK, 1, 85, 2)).fetch());
        // Empties the samples in rounds 2, 7, 12 and 17. Rounds 18 and 19 fill them again, which
        // the size check at the end relies on.
        if (i % 5 == 2)
            ResetComputedParameters();
    }
    done.store(true);
    // The thread uses the ECU and the flag by reference, so it must end before the test returns.
    reader.join();
    EXPECT_EQ(BoostPressure::s_data.size(), 1u);
}

} // namespace
