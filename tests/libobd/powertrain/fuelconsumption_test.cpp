// The four fuel-consumption estimates and the choice among them.

#include <gtest/gtest.h>

#include <cmath>

#include "computedtesting.h"
#include "obd/powertrain/dieselconsumption.h"
#include "obd/powertrain/fuelconsumption.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "obd/powertrain/gasconsumptionmaf.h"
#include "obd/powertrain/gasconsumptionmap.h"

using namespace obd;
using namespace obd::test;

namespace {

// Makes the decoding functions callable from the tests and inherits the constructors, so an Open
// object is built just like the parameter it wraps. The name written twice in the last
// using-declaration stands for the constructors.
template <typename Parameter>
class Open : public Parameter {
public:
    using Parameter::fromBytes;
    using Parameter::fromPayload;
    using Parameter::Parameter;
};

using FuelConsumptionTest = ComputedFixture;
using DieselConsumptionTest = ComputedFixture;
using GasConsumptionMafTest = ComputedFixture;
using GasConsumptionMapTest = ComputedFixture;
using FuelConsumptionFactoryTest = ComputedFixture;

TEST_F(FuelConsumptionTest, CombinedAnswers)
{
    struct Case {
        const char* what;
        Bytes payload;
        int used;
        double metric;
        double imperial;
    };
    // The fuel rate counts 0.05 l/h per step, so 0x0078 = 120 is 6 l/h, and at 60 km/h that makes
    // 6 / 60 * 100 = 10 l/100 km, or 235.214583 / 10 = 23.52 mpg. The result 3 counts the data
    // bytes, one for the speed and two for the rate, without the PID bytes. At standstill the
    // value is a fixed 0.5, which reads 0 mpg.
    const std::vector<Case> cases = {
        {"60 km/h, 6 l/h", {0x0D, 0x3C, 0x5E, 0x00, 0x78}, 3, 10.0, 23.5214583},
        {"other order", {0x5E, 0x00, 0x78, 0x0D, 0x3C}, 3, 10.0, 23.5214583},
        {"standing", {0x0D, 0x00, 0x5E, 0x00, 0x78}, 3, 0.5, 0.0},
        // The speed alone is no consumption.
        {"no fuel rate", {0x0D, 0x3C}, -1, 0.0, 0.0},
        {"unknown PID", {0x0D, 0x3C, 0x33, 0x64}, -1, 0.0, 0.0},
        {"short fuel rate", {0x0D, 0x3C, 0x5E, 0x00}, -1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        auto ecu = std::make_shared<FakeEcu>();
        Open<FuelConsumption> fuel(*ecu);
        EXPECT_EQ(fuel.fromPayload(ecu, c.payload), c.used) << c.what;
        EXPECT_NEAR(fuel.consumption(*ecu, UNIT_SYSTEM_METRIC), c.metric, 1e-9) << c.what;
        EXPECT_NEAR(fuel.consumption(*ecu, UNIT_SYSTEM_IMPERIAL), c.imperial, 1e-7) << c.what;
        // After a refused payload consumption() returns 0.0, which looks like a measurement; that
        // values() is empty is what tells the two apart.
        EXPECT_EQ(fuel.values(*ecu, UNIT_SYSTEM_METRIC).empty(), c.used < 0) << c.what;
    }
}

TEST_F(FuelConsumptionTest, OneRequestThroughTheProxy)
{
    auto ecu = addEcu(0x7E8, {0x0D, 0x5E});
    FuelConsumption fuel(*ecu);
    EXPECT_EQ(fuel.getRequestData(), (Bytes{0x01, 0x0D, 0x5E}));
    // One answer carries both PIDs, each followed by its own data.
    answer({0x01, 0x0D, 0x5E}, 0x7E8, {0x41, 0x0D, 0x3C, 0x5E, 0x00, 0x78});
    EXPECT_EQ(fuel.update(proxy), TR_SUCCESS);
    EXPECT_EQ(text(fuel, *ecu, UNIT_SYSTEM_METRIC), "10.0");
    EXPECT_EQ(fuel.pid(), 240);
    EXPECT_EQ(fuel.description(), "Fuel consumption");
    const auto info = fuel.sensorInfo(*ecu);
    ASSERT_EQ(info.size(), 1u);
    // The computed PID 240 lies outside the one-byte PIDs of the requests above; its uid is again
    // the PID times ten.
    EXPECT_EQ(info[0]->uid(), 2400);
    EXPECT_EQ(info[0]->unit(UNIT_SYSTEM_METRIC), UNIT_LITRE_PER_100KM);
    EXPECT_EQ(info[0]->unit(UNIT_SYSTEM_IMPERIAL), UNIT_MPG);
    // An answer of the service byte alone is not accepted; the two PIDs,
    // asked one by one, are not answered either.
    answer({0x01, 0x0D, 0x5E}, 0x7E8, {0x41});
    FuelConsumption unanswered(*ecu);
    EXPECT_NE(unanswered.update(proxy), TR_SUCCESS);
    EXPECT_TRUE(unanswered.values(*ecu, UNIT_SYSTEM_METRIC).empty());
}

// Many ELM327 clones answer a request for several PIDs "NO DATA", and some
// ECUs answer only its first PID: the computed value then comes from the
// PIDs asked one by one, never from part of the data, and the choice holds
// for the connection (the next connection tries the combined request again).
TEST_F(FuelConsumptionTest, PartialOrRefusedCombinedAnswerFallsBackToOneByOne)
{
    enum class Combined { Partial, NoData, OtherEcuOnly };
    for (Combined combined : {Combined::Partial, Combined::NoData, Combined::OtherEcuOnly}) {
        SCOPED_TRACE(static_cast<int>(combined));
        // The choice between the combined request and single ones is kept outside the parameter
        // objects, so it has to be reset for each case. The new proxy also starts the request
        // counts at zero.
        ResetComputedParameters();
        proxy = std::make_shared<FakeObdProxy>();
        auto ecu = addEcu(0x7E8, {0x0D, 0x5E});
        auto gearbox = addEcu(0x7E9, {0x0D});
        const Bytes request{0x01, 0x0D, 0x5E};
        switch (combined) {
        case Combined::Partial:
            answer(request, 0x7E8, {0x41, 0x0D, 0x3C});
            break;
        case Combined::NoData:
            proxy->script(request, {}, TR_TIMEOUT);
            break;
        case Combined::OtherEcuOnly:
            // A gearbox that knows only the speed answers in part; that is
            // no sign: the engine's full answer counts.
            proxy->script(request, {{0x7E8, {0x41, 0x0D, 0x3C, 0x5E, 0x00, 0x78}}, {0x7E9, {0x41, 0x0D, 0x3C}}});
            break;
        }
        // The single answer gives 30 km/h where the combined one gives 60. The result thus tells
        // its source: 6 / 30 * 100 = 20.0 from the single requests, 10.0 from the combined one.
        answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 0x1E});       // 30 km/h
        answer({0x01, 0x5E}, 0x7E8, {0x41, 0x5E, 0x00, 0x78}); // 6 l/h

        FuelConsumption first(*ecu);
        EXPECT_EQ(first.update(proxy), TR_SUCCESS);
        // The gearbox has at most a speed, and a speed without a fuel rate gives no value.
        EXPECT_TRUE(first.values(*gearbox, UNIT_SYSTEM_METRIC).empty());
        if (combined == Combined::OtherEcuOnly) {
            EXPECT_EQ(text(first, *ecu, UNIT_SYSTEM_METRIC), "10.0");
            // With the engine's full answer there must be no single request at all.
            EXPECT_EQ(sent({0x01, 0x0D}), 0);
            continue;
        }
        EXPECT_EQ(text(first, *ecu, UNIT_SYSTEM_METRIC), "20.0");
        EXPECT_EQ(sent(request), 1);
        EXPECT_EQ(sent({0x01, 0x0D}), 1);
        EXPECT_EQ(sent({0x01, 0x5E}), 1);

        // Kept: the next fetch asks the PIDs one by one only.
        FuelConsumption second(*ecu);
        EXPECT_EQ(second.update(proxy), TR_SUCCESS);
        EXPECT_EQ(text(second, *ecu, UNIT_SYSTEM_METRIC), "20.0");
        EXPECT_EQ(sent(request), 1);
        EXPECT_EQ(sent({0x01, 0x0D}), 2);

        // A new connection tries the combined request again.
        ResetComputedParameters();
        FuelConsumption third(*ecu);
        // The result does not matter here, just that the combined request goes out a second time.
        third.update(proxy);
        EXPECT_EQ(sent(request), 2);
    }
}

// A car that answers nothing leaves the combined request in place.
TEST_F(FuelConsumptionTest, NoAnswerAtAllKeepsTheCombinedRequest)
{
    // Nothing is scripted for this ECU, so the single requests fail as well. They have then not
    // proved better than the combined one, and the second object sends it again: two in total.
    auto ecu = addEcu(0x7E8, {0x0D, 0x5E});
    const Bytes request{0x01, 0x0D, 0x5E};
    for (int i = 0; i < 2; ++i) {
        FuelConsumption fuel(*ecu);
        EXPECT_NE(fuel.update(proxy), TR_SUCCESS);
        EXPECT_TRUE(fuel.values(*ecu, UNIT_SYSTEM_METRIC).empty());
    }
    EXPECT_EQ(sent(request), 2);
}

// The estimates from air flow (petrol) and from air flow and load (diesel)
// on CAN: a partial combined answer is no consumption; the one-by-one
// samples give it.
TEST_F(FuelConsumptionTest, EstimatesOnCanFallBackToTheirSamples)
{
    struct Row {
        const char* name;
        std::initializer_list<uint8_t> pids;
        Bytes request;
        // An answer to the combined request that stops after its first PID.
        Bytes partial;
        IgnitionType ignition;
    };
    const Row rows[] = {
        {"air flow", {0x0D, 0x10}, {0x01, 0x0D, 0x10}, {0x41, 0x0D, 0x64}, IGNITION_SPARK},
        {"diesel", {0x10, 0x04, 0x0D}, {0x01, 0x10, 0x0D, 0x04}, {0x41, 0x10, 0x07, 0xD0}, IGNITION_COMPRESSION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetComputedParameters();
        proxy = std::make_shared<FakeObdProxy>();
        auto ecu = addEcu(0x7E8, row.pids);
        // The partial answer of the petrol row has the speed and that of the diesel row the air
        // flow; neither is enough for a consumption.
        answer(row.request, 0x7E8, row.partial);
        answer({0x01, 0x10}, 0x7E8, {0x41, 0x10, 0x07, 0xD0});
        answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 100});
        answer({0x01, 0x04}, 0x7E8, {0x41, 0x04, 0x80});
        // The first pass sends the combined request and falls back within the same update, so it
        // already has a value. The two later passes go straight to the single requests, which
        // gives one combined request and three for the speed.
        for (int i = 0; i < 3; ++i) {
            time.clock().advance(100);
            auto fuel = FuelConsumptionFactory(ecu, row.ignition, 1.0f, 85, 2.0f);
            ASSERT_TRUE(fuel);
            EXPECT_EQ(fuel->update(proxy), TR_SUCCESS);
            const auto values = fuel->values(*ecu, UNIT_SYSTEM_METRIC);
            ASSERT_EQ(values.size(), 1u);
            EXPECT_NE(values[0]->textualValue(), "0.0");
        }
        EXPECT_EQ(sent(row.request), 1);
        EXPECT_EQ(sent({0x01, 0x0D}), 3);
    }
}

TEST(ConsumptionConversion, BelowOneLitreReadsZeroMpg)
{
    // The mpg value is 235.214583 divided by the litres, which grows without limit towards zero.
    // Below 1.0 it is cut to 0, where 0.9 would otherwise read 261 mpg; 1.0 itself is still
    // converted. Metric values pass unchanged.
    EXPECT_EQ(ConvertConsumption(0.9, UNIT_SYSTEM_IMPERIAL), 0.0);
    EXPECT_DOUBLE_EQ(ConvertConsumption(1.0, UNIT_SYSTEM_IMPERIAL), 235.214583);
    EXPECT_DOUBLE_EQ(ConvertConsumption(0.9, UNIT_SYSTEM_METRIC), 0.9);
}

TEST(ConsumptionFormulas, HandComputedValues)
{
    // The arguments are air flow in g/s, speed, load in percent and lambda. The result is
    // inversely proportional to lambda: 2.98408 / 0.8 = 3.73011. A load of 0.9 gives 0, while a
    // load of 1.5 or a speed of 1 gives the fixed 0.5.
    EXPECT_NEAR(DieselConsumptionData::formula(20, 100, 50, 1), 2.9840848806366043, 1e-12);
    EXPECT_NEAR(DieselConsumptionData::formula(20, 100, 50, 0.8), 3.7301061007957554, 1e-12);
    EXPECT_EQ(DieselConsumptionData::formula(20, 100, 0.9, 1), 0.0);
    EXPECT_EQ(DieselConsumptionData::formula(20, 100, 1.5, 1), 0.5);
    EXPECT_EQ(DieselConsumptionData::formula(20, 1, 50, 1), 0.5);

    // Air flow, speed and lambda: 3.28722 / 1.1 = 2.98838. A speed of 1.9 counts as standing and
    // gives 0.5.
    EXPECT_NEAR(GasConsumptionDataMaf::formula(10, 100, 1), 3.287220928639913, 1e-12);
    EXPECT_NEAR(GasConsumptionDataMaf::formula(10, 100, 1.1), 2.9883826623999203, 1e-12);
    EXPECT_EQ(GasConsumptionDataMaf::formula(10, 1.9, 1), 0.5);

    // A float of 1.6 is slightly more than 1.6 once widened to double. The expected values include
    // that difference, about 6.5e-8 in the first one, which a plain 1.6 would miss at a tolerance
    // of 1e-12.
    const double d16 = static_cast<double>(1.6f);
    EXPECT_NEAR(GasConsumptionDataMap::formula(50, 2000, 25, 100, 1, 85, d16), 4.353174903235967, 1e-12);
    EXPECT_NEAR(GasConsumptionDataMap::formula(50, 2000, 25, 100, 1, 85, 2.0), 5.44146854796076, 1e-12);
    // At 3 km/h the result is 20 times that at 100 km/h, not 33 times: low speeds are counted as 5
    // km/h, since 100 / 5 = 20. At 1.5 the vehicle counts as standing.
    EXPECT_NEAR(GasConsumptionDataMap::formula(50, 2000, 25, 3, 1, 85, d16), 87.06349806471935, 1e-10);
    EXPECT_EQ(GasConsumptionDataMap::formula(50, 2000, 25, 1.5, 1, 85, d16), 0.5);
}

TEST_F(DieselConsumptionTest, CanSendsOneCombinedRequest)
{
    auto ecu = addEcu(0x7E8, {0x10, 0x04, 0x0D, 0x44});
    Open<DieselConsumption> diesel(*ecu);
    // The request has a fixed order of PIDs, not the order in which the ECU was given them; 0x44
    // is there because this ECU supports it.
    EXPECT_EQ(diesel.getRequestData(), (Bytes{0x01, 0x10, 0x0D, 0x04, 0x44}));
    // 20 g/s, 100 km/h, 50 % (0x80 = 50.2 %), lambda 0.8.
    answer({0x01, 0x10, 0x0D, 0x04, 0x44}, 0x7E8, {0x41, 0x10, 0x07, 0xD0, 0x0D, 0x64, 0x04, 0x80, 0x44, 0x66, 0x66});
    // On this path the factor must have no effect; a value of 2 would double the result if it did.
    diesel.setCorrectionFactor(2.0);
    EXPECT_EQ(diesel.update(proxy), TR_SUCCESS);
    // Repeats the decoding on the raw bytes: 0x80 is 128 * 100 / 255 percent, and 0x6666 * 2 /
    // 65536 is just under 0.8.
    const double expected = DieselConsumptionData::formula(20, 100, 128 * 100.0 / 255, 0x6666 * 2.0 / 65536);
    EXPECT_NEAR(diesel.consumption(*ecu, UNIT_SYSTEM_METRIC), expected, 1e-9) << "no correction factor";
    EXPECT_EQ(proxy->exchanges().size(), 1u);
    EXPECT_EQ(proxy->exchanges()[0].timeoutMs, 1500u) << "one request's time-out on the adapter";
    // A combined answer holds values of one moment, so no sample set is created for it.
    EXPECT_TRUE(DieselConsumption::sData.empty());
    EXPECT_EQ(diesel.timeout(), 6000u) << "the fetch waits for a whole sampling cycle";
}

TEST_F(DieselConsumptionTest, SamplingCycleOnOtherBuses)
{
    auto ecu = addEcu(0x10, {0x10, 0x04, 0x0D}, TP_KWP2000);
    addEcu(0x18, {0x10, 0x0D}, TP_KWP2000); // no load: not sampled
    answer({0x01, 0x10}, 0x10, {0x41, 0x10, 0x07, 0xD0});
    answer({0x01, 0x0D}, 0x10, {0x41, 0x0D, 100});
    answer({0x01, 0x04}, 0x10, {0x41, 0x04, 0x80});
    // Each pass uses a new object, so what builds up over the three rounds is the class-wide
    // sample set of the ECU. The clock moves on to give the rounds different times.
    for (int i = 0; i < 3; ++i) {
        time.clock().advance(100);
        DieselConsumption diesel(*ecu);
        diesel.setCorrectionFactor(1.1);
        EXPECT_EQ(diesel.update(proxy), TR_SUCCESS);
    }
    ASSERT_EQ(DieselConsumption::sData.count(0x18), 0u);
    const auto& data = *DieselConsumption::sData.at(0x10);
    EXPECT_EQ(data.history().size(), 2u) << "lambda 1: two computations per cycle";
    // Constant inputs: every value of the last cycle is the formula's.
    const double value = DieselConsumptionData::formula(20, 100, 128 * 100.0 / 255, 1);
    // This object has sent no request and reads what the others collected. The correction factor
    // is applied when reading, so the stored history stays free of it.
    DieselConsumption reader(*ecu);
    reader.setCorrectionFactor(1.1);
    EXPECT_NEAR(reader.consumption(*ecu, UNIT_SYSTEM_METRIC), value * 1.1, 1e-9);

    // One missing PID of the cycle fails the whole update.
    proxy->script({0x01, 0x04}, {}, TR_TIMEOUT);
    EXPECT_EQ(DieselConsumption(*ecu).update(proxy), TR_FAILURE);
}

TEST(DieselConsumptionData, HistoryLimitsAndNegativeValues)
{
    DieselConsumptionData withLambda;
    // Four rounds of samples, of which the history keeps three values when a lambda is present;
    // without one it keeps two, as in the cycle above.
    for (uint32_t t = 1000; t < 5000; t += 1000) {
        withLambda.addMaf(t, 20);
        withLambda.addSpeed(t + 10, 100);
        withLambda.addLoad(t + 20, 50);
        withLambda.addLambda(t + 30, 0.95);
    }
    EXPECT_EQ(withLambda.history().size(), 3u);

    // A falling lambda extrapolated below zero gives a negative value, stored as 0.
    DieselConsumptionData falling;
    falling.addSpeed(1000, 100);
    falling.addLoad(1000, 50);
    falling.addLambda(1000, 1.0);
    // The line through lambda 1.0 at 1000 and 0.5 at 2000 reaches 0.5 - 3 * 0.5 = -1.0 at 5000,
    // the time of the air flow sample.
    falling.addSpeed(2000, 100);
    falling.addLoad(2000, 50);
    falling.addLambda(2000, 0.5);
    falling.addMaf(5000, 20);
    falling.addSpeed(5000, 100);
    // Reading back() of an empty history would be undefined, so the test stops here if there is
    // none.
    ASSERT_FALSE(falling.history().empty());
    EXPECT_EQ(falling.history().back(), 0.0);
}

TEST_F(GasConsumptionMafTest, CanAnswerWithoutLambda)
{
    auto ecu = addEcu(0x7E8, {0x0D, 0x10});
    GasConsumptionMaf maf(*ecu);
    EXPECT_EQ(maf.getRequestData(), (Bytes{0x01, 0x0D, 0x10}));
    answer({0x01, 0x0D, 0x10}, 0x7E8, {0x41, 0x0D, 0x64, 0x10, 0x03, 0xE8});
    EXPECT_EQ(maf.update(proxy), TR_SUCCESS);
    // 0x03E8 = 1000 is 10 g/s and 0x64 is 100 km/h. Without a lambda PID the result is that of the
    // formula with lambda 1.
    EXPECT_NEAR(maf.consumption(*ecu, UNIT_SYSTEM_METRIC), 3.287220928639913, 1e-12);
    // Two PIDs at 1500 ms each, the time the single requests could need.
    EXPECT_EQ(maf.timeout(), 3000u);
}

TEST_F(GasConsumptionMafTest, SamplingCycleAndCorrectionFactor)
{
    auto ecu = addEcu(0x10, {0x0D, 0x10, 0x34}, TP_ISO_9141);
    answer({0x01, 0x10}, 0x10, {0x41, 0x10, 0x03, 0xE8});
    // The first two data bytes are the ratio: 0x7333 * 2 / 65536 is just under 0.9. The other two
    // play no part in the result.
    answer({0x01, 0x34}, 0x10, {0x41, 0x34, 0x73, 0x33, 0x00, 0x80}); // lambda 0.9
    answer({0x01, 0x0D}, 0x10, {0x41, 0x0D, 100});
    for (int i = 0; i < 3; ++i) {
        time.clock().advance(100);
        GasConsumptionMaf maf(*ecu);
        EXPECT_EQ(maf.update(proxy), TR_SUCCESS);
    }
    EXPECT_EQ(sent({0x01, 0x0D, 0x10, 0x34}), 0) << "never the combined request";
    EXPECT_EQ(GasConsumptionMaf::sData.at(0x10)->history().size(), 2u);
    GasConsumptionMaf reader(*ecu);
    reader.setCorrectionFactor(0.9);
    // The exact ratio instead of 0.9, whose rounding error would exceed the tolerance of 1e-9.
    const double lambda = 0x7333 * 2.0 / 65536;
    EXPECT_NEAR(reader.consumption(*ecu, UNIT_SYSTEM_METRIC), GasConsumptionDataMaf::formula(10, 100, lambda) * 0.9,
                1e-9);
}

TEST(GasConsumptionDataMaf, StandingVehicleIsNotGivenAnInterpolatedSpeed)
{
    GasConsumptionDataMaf data;
    data.addMaf(1000, 3);
    data.addSpeed(1100, 30);
    // The car has stopped; the air flow was read before the speed.
    data.addMaf(2000, 3);
    // A straight line from 30 at 1100 to 0 at 2100 would give 3 km/h at 2000, when the air flow
    // was read. That is no longer a standstill to the formula and would give a high consumption;
    // the result must be the fixed 0.5.
    data.addSpeed(2100, 0);
    EXPECT_EQ(data.average(), 0.5);
    EXPECT_EQ(ConvertConsumption(data.average(), UNIT_SYSTEM_IMPERIAL), 0.0);
    // Without a lambda the history keeps only the last value.
    EXPECT_EQ(data.history().size(), 1u);
}

TEST_F(GasConsumptionMapTest, SpeedDensityCycle)
{
    auto ecu = addEcu(0x7E8, {0x0F, 0x0D, 0x0C, 0x0B});
    // 50 kPa, 25 °C (sent with an offset of 40), 100 km/h and 0x1F40 / 4 = 2000 rpm: the inputs of
    // the second speed-density value checked above, with 85 % and 2.0 litres.
    answer({0x01, 0x0B}, 0x7E8, {0x41, 0x0B, 50});
    answer({0x01, 0x0F}, 0x7E8, {0x41, 0x0F, 25 + 40});
    answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 100});
    answer({0x01, 0x0C}, 0x7E8, {0x41, 0x0C, 0x1F, 0x40}); // 2000 rpm
    for (int i = 0; i < 3; ++i) {
        time.clock().advance(100);
        auto parameter = FuelConsumptionFactory(ecu, IGNITION_SPARK, 1.2f, 85, 2.0f);
        ASSERT_NE(std::dynamic_pointer_cast<GasConsumptionMap>(parameter), nullptr);
        EXPECT_EQ(parameter->update(proxy), TR_SUCCESS);
    }
    const auto& data = *GasConsumptionMap::sData.at(0x7E8);
    EXPECT_LE(data.history().size(), 3u);
    // The average is without the factor 1.2, which comes in at reading: 5.4415 * 1.2 = 6.53, shown
    // as "6.5".
    EXPECT_NEAR(data.average(), 5.44146854796076, 1e-9);
    auto reader = FuelConsumptionFactory(ecu, IGNITION_SPARK, 1.2f, 85, 2.0f);
    EXPECT_NEAR(std::dynamic_pointer_cast<GasConsumptionMap>(reader)->consumption(*ecu, UNIT_SYSTEM_METRIC),
                5.44146854796076 * static_cast<double>(1.2f), 1e-6);
    EXPECT_EQ(text(*reader, *ecu, UNIT_SYSTEM_METRIC), "6.5");
    EXPECT_EQ(reader->timeout(), 6000u);

    // A new object hands its settings to the existing sample set once.
    GasConsumptionMap changed(*ecu);
    changed.setVolumetricEfficiency(90);
    EXPECT_EQ(changed.update(proxy), TR_SUCCESS);
    EXPECT_EQ(data.volumetricEfficiency(), 90.0);
    // Changes the sample set behind the object's back. If each update passed the settings on
    // again, the 90 would return and the last check would fail.
    GasConsumptionMap::sData.at(0x7E8)->setVolumetricEfficiency(70);
    EXPECT_EQ(changed.update(proxy), TR_SUCCESS);
    EXPECT_EQ(data.volumetricEfficiency(), 70.0);

    // The engine speed alone times out, and the update fails although the other three PIDs are
    // answered.
    proxy->script({0x01, 0x0C}, {}, TR_TIMEOUT);
    EXPECT_EQ(changed.update(proxy), TR_FAILURE);
}

TEST_F(FuelConsumptionFactoryTest, ChoosesByBusPidsAndIgnition)
{
    enum Kind { NONE, FUEL_RATE, DIESEL, MAF, MAP };
    struct Case {
        const char* what;
        std::vector<uint8_t> pids;
        TransportProtocol transport;
        int ignition;
        Kind kind;
    };
    // The fuel rate needs CAN and is chosen whatever the ignition. A diesel without load gets
    // nothing, even though the PIDs of both petrol estimates are there. For petrol, air flow goes
    // before manifold pressure when both are possible.
    const std::vector<Case> cases = {
        {"fuel rate on CAN, any ignition", {0x0D, 0x5E}, TP_CAN_29BIT, 2, FUEL_RATE},
        {"fuel rate needs CAN", {0x0D, 0x5E}, TP_KWP2000, 2, NONE},
        {"diesel", {0x10, 0x04, 0x0D}, TP_KWP2000, 1, DIESEL},
        {"diesel lacking load", {0x10, 0x0D, 0x0B, 0x0C, 0x0F}, TP_KWP2000, 1, NONE},
        {"air flow preferred", {0x10, 0x0D, 0x0B, 0x0C, 0x0F}, TP_J1850, 0, MAF},
        {"manifold pressure", {0x0D, 0x0B, 0x0C, 0x0F}, TP_CAN_11BIT, 0, MAP},
        {"nothing fits", {0x0D}, TP_CAN_11BIT, 0, NONE},
    };
    for (const Case& c : cases) {
        auto ecu = std::make_shared<FakeEcu>();
        ecu->setSupportedIds(OBD_MODE_CURRENT_DATA, c.pids).setTransportProtocol(c.transport);
        auto p = FuelConsumptionFactory(ecu, static_cast<IgnitionType>(c.ignition), 1.5f, 90, 1.8f);
        SCOPED_TRACE(c.what);
        // Each case checks the null result and all four classes, so a wrong choice shows up as
        // well as a missing one.
        EXPECT_EQ(p == nullptr, c.kind == NONE);
        EXPECT_EQ(std::dynamic_pointer_cast<FuelConsumption>(p) != nullptr, c.kind == FUEL_RATE);
        EXPECT_EQ(std::dynamic_pointer_cast<DieselConsumption>(p) != nullptr, c.kind == DIESEL);
        EXPECT_EQ(std::dynamic_pointer_cast<GasConsumptionMaf>(p) != nullptr, c.kind == MAF);
        EXPECT_EQ(std::dynamic_pointer_cast<GasConsumptionMap>(p) != nullptr, c.kind == MAP);
        if (p) {
            EXPECT_EQ(p->pid(), 240);
            EXPECT_EQ(p->description(), "Fuel consumption");
        }
    }
    // Without an ECU there is nothing to choose from, and the result is null.
    EXPECT_EQ(FuelConsumptionFactory(nullptr, IGNITION_SPARK, 1, 85, 2), nullptr);
}

} // namespace
