// Lambda source, boost pressure, engine power, torque and battery voltage.

#include <gtest/gtest.h>

#include "computedtesting.h"
#include "logcapture.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/powertrain/batteryvoltage.h"
#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/lambdasource.h"
#include "obd/powertrain/torque.h"

using namespace obd;
using namespace obd::test;

namespace {

// Gives the tests public access to fromPayload, so that payload bytes can be decoded without a
// proxy or a request.
class OpenLambda : public LambdaSource {
public:
    using LambdaSource::fromPayload;
    using LambdaSource::LambdaSource;
};

using LambdaSourceTest = ComputedFixture;
using BoostPressureTest = ComputedFixture;
using EnginePowerTest = ComputedFixture;
using TorqueTest = ComputedFixture;
using BatteryVoltageTest = ComputedFixture;

TEST_F(LambdaSourceTest, ChoosesTheFirstOfferedSource)
{
    // pid is the source expected to be chosen, with 1 standing for none. used is the number of
    // payload bytes consumed.
    struct Case {
        std::vector<uint8_t> supported;
        int pid;
        Bytes payload;
        int used;
        double lambda;
    };
    // The order of preference is 0x44, then 0x24, then 0x34, whatever else is offered. All three
    // read the ratio from their first two bytes: 0x7333 is 29491, and 29491 * 2 / 65536 = 0.89999,
    // hence the tolerance below. The wideband PIDs consume four bytes, and without a source
    // nothing is consumed and lambda stays 0.
    const std::vector<Case> cases = {
        // Commanded ratio: (A*256+B) * 2/65536.
        {{0x44, 0x24, 0x34}, 0x44, {0x80, 0x00}, 2, 1.0},
        {{0x24, 0x34}, 0x24, {0x73, 0x33, 0x00, 0x00}, 4, 0.9},
        {{0x34}, 0x34, {0x8C, 0xCC, 0x00, 0x80}, 4, 1.1},
        {{0x0D}, 1, {0x80, 0x00}, 0, 0.0},
    };
    for (const Case& c : cases) {
        FakeEcu ecu;
        ecu.setSupportedIds(OBD_MODE_CURRENT_DATA, c.supported);
        OpenLambda source(ecu);
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(source.pid(), c.pid);
        EXPECT_EQ(LambdaSource::isAvailable(ecu), c.pid != 1);
        EXPECT_EQ(source.lambda(ecu), 0.0) << "no answer yet";
        // fromPayload needs a shared pointer, so the ECU is copied. The value is then read back
        // through the copy.
        auto shared = std::make_shared<FakeEcu>(ecu);
        EXPECT_EQ(source.fromPayload(shared, c.payload), c.used);
        EXPECT_NEAR(source.lambda(*shared), c.lambda, 0.001);
        // Even after a decoded answer the source offers no values, sensors or description; the
        // ratio is reachable only through lambda().
        EXPECT_TRUE(source.values(ecu, UNIT_SYSTEM_METRIC).empty());
        EXPECT_TRUE(source.sensorInfo(ecu).empty());
        EXPECT_EQ(source.description(), "");
        // Nothing is asserted here: the call only has to get through each choice, including the
        // one without a source.
        LambdaSource::logSource(ecu);
    }
}

TEST_F(LambdaSourceTest, UpdateAsksOnlyTheChosenPid)
{
    auto ecu = addEcu(0x7E8, {0x44, 0x24});
    // A scripted answer repeats the mode plus 0x40 and the PID before the data, so only 0x73 0x33
    // reaches the decoder.
    answer({0x01, 0x44}, 0x7E8, {0x41, 0x44, 0x73, 0x33});
    LambdaSource source(*ecu);
    EXPECT_EQ(source.update(proxy), TR_SUCCESS);
    EXPECT_NEAR(source.lambda(*ecu), 0.9, 0.001);
    // The ECU supports 0x24 as well, but the less preferred PID must not cost a request.
    EXPECT_EQ(sent({0x01, 0x24}), 0);

    FakeEcu none;
    LambdaSource empty(none);
    // Without a source PID, update must report failure, so a caller can't take the 0.0 ratio for a
    // reading.
    EXPECT_EQ(empty.update(proxy), TR_FAILURE);
}

TEST_F(BoostPressureTest, ManifoldMinusBarometricInBothUnits)
{
    auto ecu = addEcu(0x7E8, {0x0B, 0x33});
    // Both PIDs carry one byte that is the pressure in kPa, so the answers are written in decimal.
    answer({0x01, 0x33}, 0x7E8, {0x41, 0x33, 100});
    answer({0x01, 0x0B}, 0x7E8, {0x41, 0x0B, 150});
    BoostPressure boost(*ecu);
    EXPECT_EQ(boost.update(proxy), TR_SUCCESS);
    EXPECT_DOUBLE_EQ(boost.pressure(*ecu, UNIT_SYSTEM_METRIC), 50.0);
    // 50 kPa * 0.1450377 = 7.251885 psi.
    EXPECT_NEAR(boost.pressure(*ecu, UNIT_SYSTEM_IMPERIAL), 7.251885, 1e-9);
    EXPECT_EQ(text(boost, *ecu, UNIT_SYSTEM_METRIC), "50.0");
    EXPECT_EQ(boost.pid(), 247);
    EXPECT_EQ(boost.description(), "Boost pressure");
    const auto info = boost.sensorInfo(*ecu);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]->uid(), 2470);
    EXPECT_EQ(info[0]->unit(UNIT_SYSTEM_METRIC), UNIT_KPA);
    EXPECT_EQ(info[0]->unit(UNIT_SYSTEM_IMPERIAL), UNIT_PSI);
    // The upper limit is the largest one-byte manifold reading, 255 kPa, converted with the same
    // factor as the values.
    EXPECT_DOUBLE_EQ(info[0]->maxValue(UNIT_SYSTEM_IMPERIAL), 255 * 0.1450377);
    // Both requests fit in the time the fetch waits.
    EXPECT_EQ(boost.timeout(), 3000u);
    // An ECU the proxy never listed has no value.
    EXPECT_TRUE(boost.values(FakeEcu(0x7EF), UNIT_SYSTEM_METRIC).empty());
}

TEST_F(BoostPressureTest, BarometricRequestAtMostEveryFiveSecondsAcrossObjects)
{
    auto ecu = addEcu(0x7E8, {0x0B, 0x33});
    answer({0x01, 0x33}, 0x7E8, {0x41, 0x33, 100});
    answer({0x01, 0x0B}, 0x7E8, {0x41, 0x0B, 120});
    // These are increments, not absolute times; the running totals are listed below the loop.
    for (uint32_t step : {0u, 1000u, 3999u, 1u, 4999u}) {
        time.clock().advance(step);
        // Because each object lives for a single update, the time of the last barometric request
        // has to be kept outside the object. Kept in a member, it would start afresh here and
        // every pass would send the request.
        BoostPressure fetch(*ecu); // the sensor service makes one per fetch
        EXPECT_EQ(fetch.update(proxy), TR_SUCCESS);
    }
    // Ticks 0, 1000, 4999, 5000 (=5000 after the first: not greater), 9999.
    EXPECT_EQ(sent({0x01, 0x33}), 2);
    // The manifold pressure isn't limited and is asked for on each of the five updates.
    EXPECT_EQ(sent({0x01, 0x0B}), 5);
}

TEST_F(BoostPressureTest, FailedOrUnsupportedBarometricKeepsTheStandardPressure)
{
    auto first = addEcu(0x7E8, {0x0B});
    auto second = addEcu(0x7E9, {0x0B});
    // This failure stays unused during the first update, since no ECU supports the PID yet; it
    // takes effect once the second ECU gains 0x33.
    proxy->script({0x01, 0x33}, {}, TR_FAILURE);
    proxy->script({0x01, 0x0B}, {{0x7E8, {0x41, 0x0B, 101}}});
    BoostPressure boost(*first);
    EXPECT_EQ(boost.update(proxy), TR_SUCCESS);
    EXPECT_EQ(sent({0x01, 0x33}), 0) << "no ECU supports PID 0x33";
    // With no barometric reading, the standard 101.325 kPa is subtracted, so a manifold at 101 kPa
    // gives a slightly negative boost of -0.325.
    EXPECT_NEAR(boost.pressure(*first, UNIT_SYSTEM_METRIC), 101 - 101.325, 1e-9);
    // The silent second ECU has no boost pressure (not one made of 0 kPa).
    EXPECT_TRUE(boost.values(*second, UNIT_SYSTEM_METRIC).empty());

    // Support by one listed ECU is enough for the request to go out, even though the object below
    // is made for the other ECU.
    second->addSupported(OBD_MODE_CURRENT_DATA, {0x33});
    BoostPressure again(*first);
    EXPECT_EQ(again.update(proxy), TR_SUCCESS);
    // The clock hasn't moved since the first update, so an update that skipped the request doesn't
    // start the five-second wait.
    EXPECT_EQ(sent({0x01, 0x33}), 1);
    // The failed request also left the result at TR_SUCCESS: only the manifold request decides
    // what update returns. The data is held per ECU id in the static s_data.
    EXPECT_NEAR(BoostPressure::s_data.at(0x7E8)->barometricPressure(), 101.325, 1e-9);

    proxy->script({0x01, 0x0B}, {}, TR_TIMEOUT);
    EXPECT_EQ(again.update(proxy), TR_TIMEOUT);
    // The two samples come from the two successful updates, which shared one tick; samples with
    // equal ticks are both kept.
    EXPECT_EQ(BoostPressure::s_data.at(0x7E8)->samples().size(), 2u) << "no sample on a failed request";
}

TEST(BoostPressureData, WindowKeepsItsLimitAndSurvivesTheWrap)
{
    BoostPressureData data;
    data.setBarometricPressure(100);
    data.setManifoldPressure(0, 110);
    data.setManifoldPressure(400, 120);
    data.setManifoldPressure(750, 130);
    // A sample exactly 750 ms old still counts. The three boosts are 10, 20 and 30 kPa, which
    // average 20.
    EXPECT_EQ(data.samples().size(), 3u);
    EXPECT_DOUBLE_EQ(data.average(), 20.0);
    data.setManifoldPressure(1501, 150);
    // At tick 1501 the sample from 750 is 751 ms old and drops out with the older ones, leaving
    // only 150 - 100 = 50.
    EXPECT_EQ(data.samples().size(), 1u);
    EXPECT_DOUBLE_EQ(data.average(), 50.0);

    BoostPressureData wrapped;
    wrapped.setManifoldPressure(0xFFFFFF00u, 101.325);
    // The tick counter has wrapped between these samples. Unsigned subtraction still gives 0x1F0,
    // or 496 ms, so the first stays in the window; comparing the raw ticks would misjudge its age.
    // The boosts are 0 and 10 against the default 101.325, hence the average of 5.
    wrapped.setManifoldPressure(0x000000F0u, 111.325);
    EXPECT_EQ(wrapped.samples().size(), 2u);
    EXPECT_NEAR(wrapped.average(), 5.0, 1e-9);
    wrapped.clear();
    EXPECT_EQ(wrapped.average(), 0.0);
}

TEST_F(EnginePowerTest, AccelerationGivesPowerAveragedOverOneSecond)
{
    auto ecu = addEcu(0x7E8, {0x0D});
    answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 0});
    // One speed gives no acceleration, so this update only stores a starting point. The object is
    // temporary, and the later one must still find that speed, which means the history is kept per
    // ECU outside the object.
    EXPECT_EQ(EnginePower(*ecu, 1500).update(proxy), TR_SUCCESS);
    time.clock().advance(1000);
    answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 36});
    EnginePower power(*ecu, 1500);
    EXPECT_EQ(power.update(proxy), TR_SUCCESS);
    // 36 km/h is 10 m/s, gained in one second. The weight accounts for 112.5 kW, and the remaining
    // 0.1450677 is the air term that the zero-weight case further down isolates.
    EXPECT_NEAR(power.power(*ecu, UNIT_SYSTEM_METRIC), 112.6450677, 1e-6);
    EXPECT_NEAR(power.power(*ecu, UNIT_SYSTEM_IMPERIAL), 151.0595, 1e-3);
    EXPECT_EQ(text(power, *ecu, UNIT_SYSTEM_METRIC), "113");
    EXPECT_EQ(power.pid(), 245);
    EXPECT_EQ(power.timeout(), 1500u);

    // Still 36 km/h 1001 ms later: no new estimate and the old one left the window.
    time.clock().advance(1001);
    EXPECT_EQ(power.update(proxy), TR_SUCCESS);
    EXPECT_EQ(power.power(*ecu, UNIT_SYSTEM_METRIC), 0.0);

    proxy->script({0x01, 0x0D}, {}, TR_TIMEOUT);
    // A time-out is passed on unchanged here, whereas Torque turns it into a plain failure.
    EXPECT_EQ(power.update(proxy), TR_TIMEOUT);
}

TEST(EnginePowerData, Estimates)
{
    // speeds holds pairs of tick in milliseconds and speed in km/h, fed in order. samples is how
    // many estimates remain in the window afterwards.
    struct Case {
        const char* what;
        double weight;
        std::vector<std::pair<uint32_t, unsigned>> speeds;
        std::size_t samples;
        double average;
    };
    // An estimate needs a higher speed at a later tick. A single speed, a falling speed or an
    // equal tick adds none, and an equal tick would also leave no time to divide by. A steady
    // speed adds none either but still ages the window, whose limit of 1000 ms is inclusive. An
    // empty window averages to 0.
    const std::vector<Case> cases = {
        {"first speed alone", 1500, {{1000, 50}}, 0, 0.0},
        {"slowing down", 1500, {{1000, 50}, {2000, 40}}, 0, 0.0},
        {"same tick", 1500, {{1000, 0}, {1000, 36}}, 0, 0.0},
        {"weight 0 leaves the air term", 0, {{1000, 0}, {2000, 36}}, 1, 0.1450677},
        {"1000 ms old stays", 1500, {{1000, 0}, {2000, 36}, {3000, 36}}, 1, 112.6450677},
        {"1001 ms old goes", 1500, {{1000, 0}, {2000, 36}, {3001, 36}}, 0, 0.0},
    };
    for (const Case& c : cases) {
        EnginePowerData data(c.weight);
        for (const auto& [t, v] : c.speeds)
            data.setSpeed(t, v);
        EXPECT_EQ(data.samples().size(), c.samples) << c.what;
        EXPECT_NEAR(data.average(), c.average, 1e-6) << c.what;
    }
}

TEST(TorqueData, InterpolatesThePowerToTheEngineSpeedSample)
{
    TorqueData data;
    data.addRpm(1500, 3000);
    data.addPower(1000, 0);
    data.addPower(2000, 100);
    // The engine-speed sample lies halfway between the power samples, so the power there is 50 kW.
    // At 3000 rpm, or 314.159 rad/s, that gives 50000 / 314.159 = 159.155 Nm.
    EXPECT_NEAR(data.torque(), 159.15494, 1e-4);
    // Interpolating over a zero-length interval would divide by zero, so the previous torque is
    // kept.
    data.addPower(2000, 10); // same tick: no calculation
    EXPECT_NEAR(data.torque(), 159.15494, 1e-4);

    // The engine-speed request of the next update failed: its sample is older
    // than both power samples and gives no torque.
    data.addPower(3000, 50);
    EXPECT_NEAR(data.torque(), 159.15494, 1e-4);

    TorqueData falling;
    falling.addPower(1000, 100);
    falling.addRpm(1800, 3000);
    falling.addPower(2000, -100); // -60 kW at the engine-speed tick
    // -60000 W / 314.159 rad/s is about -191 Nm: a negative torque is kept as it is and not
    // clamped to zero.
    EXPECT_LT(falling.torque(), 0.0);

    TorqueData stopped;
    stopped.addPower(1000, 10);
    // Zero engine speed would be a division by zero, so no torque is calculated and the initial
    // 0.0 remains.
    stopped.addRpm(1500, 0);
    stopped.addPower(2000, 50);
    EXPECT_EQ(stopped.torque(), 0.0);
}

TEST_F(TorqueTest, UpdateRunsEngineSpeedThenPower)
{
    auto ecu = addEcu(0x7E8, {0x0C, 0x0D});
    // The engine speed is sent in quarter turns: 0x2EE0 is 12000, and 12000 / 4 = 3000.
    answer({0x01, 0x0C}, 0x7E8, {0x41, 0x0C, 0x2E, 0xE0}); // 3000 rpm
    answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 0});
    // As with power, the first update only lays down the earlier sample; torque needs a second
    // one, taken by another object.
    Torque first(*ecu, 1500);
    EXPECT_EQ(first.update(proxy), TR_SUCCESS);
    time.clock().advance(1000);
    answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 36});
    Torque torque(*ecu, 1500);
    EXPECT_EQ(torque.update(proxy), TR_SUCCESS);
    // Power 0 then 112.645 kW; the engine speed sample shares the newest tick.
    const double expected = 112.6450677 * 1000 / (3000 / 60.0 * 6.283185307179586);
    EXPECT_NEAR(torque.torque(*ecu, UNIT_SYSTEM_METRIC), expected, 1e-4);
    // The imperial value is the same torque converted from newton metres to pound-feet.
    EXPECT_NEAR(torque.torque(*ecu, UNIT_SYSTEM_IMPERIAL), expected * 0.737562149277, 1e-4);
    EXPECT_EQ(text(torque, *ecu, UNIT_SYSTEM_METRIC), "359");
    // Twice EnginePower's 1500, as an update sends two requests one after the other.
    EXPECT_EQ(torque.timeout(), 3000u);
    EXPECT_EQ(torque.pid(), 246);

    // A failed engine-speed request: failure, and the torque is not replaced.
    proxy->script({0x01, 0x0C}, {}, TR_TIMEOUT);
    time.clock().advance(500);
    answer({0x01, 0x0D}, 0x7E8, {0x41, 0x0D, 72});
    // The time-out itself isn't passed on: whichever of the two requests fails, the caller sees
    // TR_FAILURE.
    EXPECT_EQ(torque.update(proxy), TR_FAILURE);
    EXPECT_NEAR(torque.torque(*ecu, UNIT_SYSTEM_METRIC), expected, 1e-4);
    // A power time-out is reported as failure too.
    answer({0x01, 0x0C}, 0x7E8, {0x41, 0x0C, 0x2E, 0xE0});
    proxy->script({0x01, 0x0D}, {}, TR_TIMEOUT);
    EXPECT_EQ(torque.update(proxy), TR_FAILURE);
}

TEST_F(BatteryVoltageTest, AdapterVoltage)
{
    struct Case {
        float volts;
        TransactionResult result;
        double stored;
        const char* text;
    };
    // Zero and negative readings count as failures and are not stored, so the voltage stays at 0.0
    // but is still shown as text.
    for (const Case& c : {Case{12.6f, TR_SUCCESS, 12.6, "12.6"}, Case{0.0f, TR_FAILURE, 0.0, "0.0"},
                          Case{-1.0f, TR_FAILURE, 0.0, "0.0"}}) {
        proxy->setBatteryVoltage(c.volts);
        BatteryVoltage battery;
        EXPECT_EQ(battery.update(proxy), c.result) << c.volts;
        // The reading arrives as a float, and 12.6f differs from the double 12.6 by about 4e-7, so
        // an exact comparison would fail.
        EXPECT_NEAR(battery.voltage(), c.stored, 1e-6);
        // The voltage comes from the adapter, so it's given for an ECU that was never added to the
        // proxy.
        EXPECT_EQ(text(battery, FakeEcu(0x7E9), UNIT_SYSTEM_IMPERIAL), c.text);
    }
    BatteryVoltage battery;
    const auto info = battery.sensorInfo(FakeEcu());
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]->uid(), 2440);
    EXPECT_EQ(info[0]->description(), "Battery voltage");
    // Volts are used in both unit systems, so neither the unit nor the limit may change.
    for (UnitSystem u : {UNIT_SYSTEM_METRIC, UNIT_SYSTEM_IMPERIAL}) {
        EXPECT_EQ(info[0]->unit(u), UNIT_VOLT);
        EXPECT_EQ(info[0]->maxValue(u), 24.0);
    }
}

TEST_F(BatteryVoltageTest, ParameterFactoryMakesTheComputedIds)
{
    LogCapture log;
    FakeEcu ecu;
    ParameterFactory factory;
    // The cast gives null both for a missing parameter and for one of the wrong class, so a single
    // check covers both.
    EXPECT_NE(std::dynamic_pointer_cast<BatteryVoltage>(factory.createParameter(ecu, ParameterIdentifier::Id(244))),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<EnginePower>(factory.createParameter(ecu, ParameterIdentifier::Id(245))),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Torque>(factory.createParameter(ecu, ParameterIdentifier::Id(246))), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<BoostPressure>(factory.createParameter(ecu, ParameterIdentifier::Id(247))),
              nullptr);
    // An id without a class yields a null pointer, which callers have to check for.
    EXPECT_EQ(factory.createParameter(ecu, ParameterIdentifier::Id(240)), nullptr);
    // A missing vehicle weight doesn't stop creation; it is only logged. The comparison is exact,
    // so the other ids, including the unknown 240, may log nothing at this level.
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"EnginePower created without setting the vehicle weight",
                                                      "Torque created without setting the vehicle weight"}));
}

} // namespace
