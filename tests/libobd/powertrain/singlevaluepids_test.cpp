// The live-data PIDs that carry one value: speed, load, torque, run times,
// distances, pressures, temperatures, positions and percentages.
#include <gtest/gtest.h>

#include <cmath>

#include "fakeobdproxy.h"
#include "pidtesthelpers.h"

#include "obd/powertrain/absoluteevapsystemvaporpressure.h"
#include "obd/powertrain/absolutefuelrailpressure.h"
#include "obd/powertrain/absoluteloadvalue.h"
#include "obd/powertrain/absolutethrottlepositionb.h"
#include "obd/powertrain/absolutethrottlepositionc.h"
#include "obd/powertrain/acceleratorpedalpositiond.h"
#include "obd/powertrain/acceleratorpedalpositione.h"
#include "obd/powertrain/acceleratorpedalpositionf.h"
#include "obd/powertrain/actualtorque.h"
#include "obd/powertrain/airflowrate.h"
#include "obd/powertrain/alcoholfuelpercentage.h"
#include "obd/powertrain/ambientairtemperature.h"
#include "obd/powertrain/barometricpressure.h"
#include "obd/powertrain/batterypackremainingcharge.h"
#include "obd/powertrain/calculatedengineload.h"
#include "obd/powertrain/catalysttemperaturebank1sensor1.h"
#include "obd/powertrain/catalysttemperaturebank1sensor2.h"
#include "obd/powertrain/catalysttemperaturebank2sensor1.h"
#include "obd/powertrain/catalysttemperaturebank2sensor2.h"
#include "obd/powertrain/commandedegr.h"
#include "obd/powertrain/commandedfar.h"
#include "obd/powertrain/commandedthrottleactuatorcontrol.h"
#include "obd/powertrain/controlmodulevoltage.h"
#include "obd/powertrain/distancetraveled.h"
#include "obd/powertrain/egrerror.h"
#include "obd/powertrain/enginecoolanttemperature.h"
#include "obd/powertrain/enginefuelrate.h"
#include "obd/powertrain/engineoiltemperature.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/powertrain/engineruntime.h"
#include "obd/powertrain/engineruntimedtc.h"
#include "obd/powertrain/engineruntimemil.h"
#include "obd/powertrain/evaporativepurge.h"
#include "obd/powertrain/evapsystemvaporpressure.h"
#include "obd/powertrain/fuelinjectiontiming.h"
#include "obd/powertrain/fuellevelinput.h"
#include "obd/powertrain/fuelpressure.h"
#include "obd/powertrain/fuelrailpressure.h"
#include "obd/powertrain/intakeairtemperature.h"
#include "obd/powertrain/manifoldpressure.h"
#include "obd/powertrain/mildistance.h"
#include "obd/powertrain/referencetorque.h"
#include "obd/powertrain/relativeacceleratorpedalposition.h"
#include "obd/powertrain/relativefuelrailpressure.h"
#include "obd/powertrain/relativethrottleposition.h"
#include "obd/powertrain/requestedtorque.h"

using namespace obd;
using namespace obd::test;

namespace {

// Tests PIDs that carry one value, mostly by looping over two tables: DESCRIPTIONS holds what a
// class says about itself, DECODES pairs payloads with expected numbers and texts. The rows carry
// a factory, so the loops work through the base class and pass payloads straight to the decoder.
// Later tests use the typed getters, and the last ones run the request cycle against a proxy with
// scripted answers. Values are kept per ECU: one that has not answered has an empty values() list,
// while a typed getter gives 0 for it.
constexpr double PSI_PER_KPA = 0.1450377;
// Inches of mercury per kPa, for the manifold and barometric pressures.
constexpr double INHG_PER_KPA = 0.295300586467;
// Inches of water per kPa. The rows of PID 0x54 are in Pa and so divide by 1000 as well.
constexpr double INH2O = 4.01463092093;

// Expected unit and limits of a sensor in one unit system.
struct Range {
    MeasurementUnit unit;
    double min;
    double max;
};

// What every class shows before it has decoded anything (default full-scale
// values where the range depends on the ECU).
struct Description {
    // The PID in hex as text, used to name the failing row.
    const char* name;
    MakePid make;
    // Also fixes the expected request bytes and the uid, which is this number times 10.
    uint8_t pid;
    const char* caption;
    // False for run times and distances: they have a unit and a range, but their value is text and
    // not a NumericSensorValue.
    bool numeric;
    // The shortest payload the decoder accepts. Must be at least 1, because a test builds a
    // payload of one byte fewer and the unsigned subtraction would wrap at 0.
    std::size_t payloadBytes;
    Range metric;
    Range imperial;
};

// A row added here is picked up by the description, short-payload and silent-ECU tests. The limits
// describe the sensor and need not be reachable by a decoded value: engine speed goes to 65535 / 4
// = 16383.75 here but decodes to 16383 at most, and the EGR error ends at 99.22 here but at
// 99.21875 when decoded. Derived limits follow the raw width: catalyst temperature 65535 / 10 - 40
// = 6513.5 °C, absolute load 65535 * 100 / 255 = 25700 percent, distance 65535 * 0.62137 =
// 40721.48295 miles.
const Description DESCRIPTIONS[] = {
    {"04",
     Make<CalculatedEngineLoad>(),
     0x04,
     "Calculated engine load",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"0C", Make<EngineRpm>(), 0x0C, "Engine RPM", true, 2, {UNIT_RPM, 0, 16383.75}, {UNIT_RPM, 0, 16383.75}},
    {"10",
     Make<AirFlowRate>(),
     0x10,
     "Air Flow Rate from Mass Flow Sensor",
     true,
     2,
     {UNIT_GRAM_PER_SECOND, 0, 655.35},
     {UNIT_LB_PER_MINUTE, 0, 655.35 * 0.132277357}},
    {"1F",
     Make<EngineRuntime>(),
     0x1F,
     "Time Since Engine Start",
     false,
     2,
     {UNIT_SECOND, 0, 65535},
     {UNIT_SECOND, 0, 65535}},
    {"21",
     Make<MilDistance>(),
     0x21,
     "Distance Traveled While MIL is Activated",
     false,
     2,
     {UNIT_KM, 0, 65535},
     {UNIT_MILES, 0, 40721.48295}},
    {"31",
     Make<DistanceTraveled>(),
     0x31,
     "Distance traveled since DTCs cleared",
     false,
     2,
     {UNIT_KM, 0, 65535},
     {UNIT_MILES, 0, 40721.48295}},
    {"42",
     Make<ControlModuleVoltage>(),
     0x42,
     "Control module voltage",
     true,
     2,
     {UNIT_VOLT, 0, 65.535},
     {UNIT_VOLT, 0, 65.535}},
    {"43",
     Make<AbsoluteLoadValue>(),
     0x43,
     "Absolute Load Value",
     true,
     2,
     {UNIT_PERCENT, 0, 25700},
     {UNIT_PERCENT, 0, 25700}},
    {"4D",
     Make<EngineRuntimeMil>(),
     0x4D,
     "Engine run time while MIL activated",
     false,
     2,
     {UNIT_MINUTE, 0, 65535},
     {UNIT_MINUTE, 0, 65535}},
    {"4E",
     Make<EngineRuntimeDtc>(),
     0x4E,
     "Engine run time since DTCs cleared",
     false,
     2,
     {UNIT_MINUTE, 0, 65535},
     {UNIT_MINUTE, 0, 65535}},
    {"5B",
     Make<BatteryPackRemainingCharge>(),
     0x5B,
     "Hybrid/EV Battery Pack Remaining Charge",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"5E",
     Make<EngineFuelRate>(),
     0x5E,
     "Engine Fuel Rate",
     true,
     2,
     {UNIT_LITRE_PER_HOUR, 0, 3276.75},
     {UNIT_LITRE_PER_HOUR, 0, 3276.75}},
    {"61",
     Make<RequestedTorque>(),
     0x61,
     "Requested Engine Torque",
     true,
     1,
     {UNIT_PERCENT, -125, 130},
     {UNIT_PERCENT, -125, 130}},
    {"62",
     Make<ActualTorque>(),
     0x62,
     "Actual Engine Torque",
     true,
     1,
     {UNIT_PERCENT, -125, 130},
     {UNIT_PERCENT, -125, 130}},
    {"63", Make<ReferenceTorque>(), 0x63, "Engine Reference Torque", true, 2, {UNIT_NM, 0, 65535}, {UNIT_NM, 0, 65535}},
    {"0A",
     Make<FuelPressure>(),
     0x0A,
     "Fuel Pressure (gauge)",
     true,
     1,
     {UNIT_KPA, 0, 765},
     {UNIT_PSI, 0, 110.9538405}},
    {"0B",
     Make<ManifoldPressure>(),
     0x0B,
     "Intake Manifold Absolute Pressure",
     true,
     1,
     {UNIT_KPA, 0, 255},
     {UNIT_INHG, 0, 255 * INHG_PER_KPA}},
    {"22",
     Make<RelativeFuelRailPressure>(),
     0x22,
     "Fuel Pressure relative to manifold vacuum",
     true,
     2,
     {UNIT_KPA, 0, 5177.27},
     {UNIT_PSI, 0, 750.899333079}},
    {"23",
     Make<FuelRailPressure>(),
     0x23,
     "Fuel Rail Pressure",
     true,
     2,
     {UNIT_KPA, 0, 655350},
     {UNIT_PSI, 0, 95050.456695}},
    {"33",
     Make<BarometricPressure>(),
     0x33,
     "Barometric Pressure",
     true,
     1,
     {UNIT_KPA, 0, 255},
     {UNIT_INHG, 0, 75.301649549085}},
    {"53",
     Make<AbsoluteEvapSystemVaporPressure>(),
     0x53,
     "Absolute Evap System Vapor Pressure",
     true,
     2,
     {UNIT_KPA, 0, 327.675},
     {UNIT_INH2O, 0, 1315.494187015738}},
    {"54",
     Make<EvapSystemVaporPressure>(),
     0x54,
     "Evap System Vapor Pressure",
     true,
     2,
     {UNIT_PA, -32768, 32767},
     {UNIT_INH2O, -131.55142601703423, 131.5474113861133}},
    {"59",
     Make<AbsoluteFuelRailPressure>(),
     0x59,
     "Absolute Fuel Rail Pressure",
     true,
     2,
     {UNIT_KPA, 0, 655350},
     {UNIT_PSI, 0, 95050.456695}},
    {"05",
     Make<EngineCoolantTemperature>(),
     0x05,
     "Engine Coolant Temperature",
     true,
     1,
     {UNIT_CELSIUS, -40, 215},
     {UNIT_FAHRENHEIT, -40, 419}},
    {"0F",
     Make<IntakeAirTemperature>(),
     0x0F,
     "Intake Air Temperature",
     true,
     1,
     {UNIT_CELSIUS, -40, 215},
     {UNIT_FAHRENHEIT, -40, 419}},
    {"46",
     Make<AmbientAirTemperature>(),
     0x46,
     "Ambient Air Temperature",
     true,
     1,
     {UNIT_CELSIUS, -40, 215},
     {UNIT_FAHRENHEIT, -40, 419}},
    {"5C",
     Make<EngineOilTemperature>(),
     0x5C,
     "Engine Oil Temperature",
     true,
     1,
     {UNIT_CELSIUS, -40, 215},
     {UNIT_FAHRENHEIT, -40, 419}},
    {"3C",
     Make<CatalystTemperatureBank1Sensor1>(),
     0x3C,
     "Catalyst Temperature Bank 1, Sensor 1",
     true,
     2,
     {UNIT_CELSIUS, -40, 6513.5},
     {UNIT_FAHRENHEIT, -40, 11756.3}},
    {"3D",
     Make<CatalystTemperatureBank2Sensor1>(),
     0x3D,
     "Catalyst Temperature Bank 2, Sensor 1",
     true,
     2,
     {UNIT_CELSIUS, -40, 6513.5},
     {UNIT_FAHRENHEIT, -40, 11756.3}},
    {"3E",
     Make<CatalystTemperatureBank1Sensor2>(),
     0x3E,
     "Catalyst Temperature Bank 1, Sensor 2",
     true,
     2,
     {UNIT_CELSIUS, -40, 6513.5},
     {UNIT_FAHRENHEIT, -40, 11756.3}},
    {"3F",
     Make<CatalystTemperatureBank2Sensor2>(),
     0x3F,
     "Catalyst Temperature Bank 2, Sensor 2",
     true,
     2,
     {UNIT_CELSIUS, -40, 6513.5},
     {UNIT_FAHRENHEIT, -40, 11756.3}},
    {"2C", Make<CommandedEgr>(), 0x2C, "Commanded EGR", true, 1, {UNIT_PERCENT, 0, 100}, {UNIT_PERCENT, 0, 100}},
    {"2D", Make<EgrError>(), 0x2D, "EGR Error", true, 1, {UNIT_PERCENT, -100, 99.22}, {UNIT_PERCENT, -100, 99.22}},
    {"2E",
     Make<EvaporativePurge>(),
     0x2E,
     "Commanded Evaporative Purge",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"2F", Make<FuelLevelInput>(), 0x2F, "Fuel Level Input", true, 1, {UNIT_PERCENT, 0, 100}, {UNIT_PERCENT, 0, 100}},
    {"44",
     Make<CommandedFar>(),
     0x44,
     "Fuel/Air Commanded Equivalence Ratio",
     true,
     2,
     {UNIT_NONE, 0, 2},
     {UNIT_NONE, 0, 2}},
    {"45",
     Make<RelativeThrottlePosition>(),
     0x45,
     "Relative Throttle Position",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"47",
     Make<AbsoluteThrottlePositionB>(),
     0x47,
     "Absolute Throttle Position B",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"48",
     Make<AbsoluteThrottlePositionC>(),
     0x48,
     "Absolute Throttle Position C",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"49",
     Make<AcceleratorPedalPositionD>(),
     0x49,
     "Accelerator Pedal Position D",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"4A",
     Make<AcceleratorPedalPositionE>(),
     0x4A,
     "Accelerator Pedal Position E",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"4B",
     Make<AcceleratorPedalPositionF>(),
     0x4B,
     "Accelerator Pedal Position F",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"4C",
     Make<CommandedThrottleActuatorControl>(),
     0x4C,
     "Commanded Throttle Actuator Control",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"52",
     Make<AlcoholFuelPercentage>(),
     0x52,
     "Alcohol Fuel Percentage",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"5A",
     Make<RelativeAcceleratorPedalPosition>(),
     0x5A,
     "Relative Accelerator Pedal Position",
     true,
     1,
     {UNIT_PERCENT, 0, 100},
     {UNIT_PERCENT, 0, 100}},
    {"5D",
     Make<FuelInjectionTiming>(),
     0x5D,
     "Fuel Injection Timing",
     true,
     2,
     {UNIT_NONE, -210, 301.992},
     {UNIT_NONE, -210, 301.992}},
};

// Compares one unit system of a description with its table entry.
void ExpectRange(const SensorInfo& info, UnitSystem system, const Range& range)
{
    EXPECT_EQ(info.unit(system), range.unit);
    EXPECT_DOUBLE_EQ(info.minValue(system), range.min);
    // The upper limits are often products of conversion factors whose last bits depend on the
    // order of multiplication, so a relative tolerance is used: for 65535 it is about 6.6e-8. The
    // lower limits are compared almost exactly.
    EXPECT_NEAR(info.maxValue(system), range.max, std::abs(range.max) * 1e-12);
}

// Works on PIDs that have decoded nothing and an ECU with no full-scale values set, so the ranges
// are the defaults.
TEST(SingleValuePids, DescribeThemselvesWithOneSensorPerPid)
{
    auto ecu = std::make_shared<FakeEcu>();
    for (const auto& d : DESCRIPTIONS) {
        SCOPED_TRACE(d.name);
        // Built through the row's factory, so the checks below see the class through
        // PowertrainParameter.
        auto pid = d.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(pid->pid(), d.pid);
        EXPECT_EQ(pid->description(), d.caption);
        EXPECT_EQ(pid->timeout(), 1500u);
        // A current-data request is the mode 0x01 and the PID; the frame number is not sent.
        EXPECT_EQ(pid->getRequestData(), (Bytes{0x01, d.pid}));
        // A freeze-frame request adds the frame number as a third byte. Mode and frame are given
        // at construction, hence a second object.
        EXPECT_EQ(d.make(*ecu, OBD_MODE_FREEZE_FRAME, 3)->getRequestData(), (Bytes{0x02, d.pid, 0x03}));
        auto infos = pid->sensorInfo(*ecu);
        // An ASSERT because infos[0] is read below; a failure here ends the loop, so the rows
        // after it are not checked.
        ASSERT_EQ(infos.size(), 1u);
        // PID 0x0C is 12, so its uid is 120.
        EXPECT_EQ(infos[0]->uid(), d.pid * 10);
        EXPECT_EQ(infos[0]->description(), d.caption);
        EXPECT_EQ(infos[0]->isNumeric(), d.numeric);
        ExpectRange(*infos[0], UNIT_SYSTEM_METRIC, d.metric);
        ExpectRange(*infos[0], UNIT_SYSTEM_IMPERIAL, d.imperial);
    }
}

// A refused payload must leave the stored value alone, so a truncated answer does not wipe or
// alter the last good reading.
TEST(SingleValuePids, ShortPayloadIsRefusedAndKeepsTheEarlierValue)
{
    auto ecu = std::make_shared<FakeEcu>();
    for (const auto& d : DESCRIPTIONS) {
        SCOPED_TRACE(d.name);
        auto pid = d.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        // Parentheses make payloadBytes copies of 0x42; braces would ask for a list of two
        // elements.
        const Bytes full(d.payloadBytes, 0x42);
        ASSERT_EQ(Decode(*pid, ecu, full), static_cast<int>(d.payloadBytes));
        // The text is taken from the PID itself, so the test needs no expected value per row.
        const auto before = TextsOf(pid->values(*ecu, UNIT_SYSTEM_METRIC));
        ASSERT_EQ(before.size(), 1u);

        // For a one-byte PID this is an empty payload, so that case is covered too. The filler
        // differs from 0x42 so that a value built from these bytes can be told from the earlier
        // one.
        const Bytes shortPayload(d.payloadBytes - 1, 0x99);
        // -1 is the decoder's refusal; a successful decode returns the bytes used.
        EXPECT_EQ(Decode(*pid, ecu, shortPayload), -1);
        EXPECT_EQ(TextsOf(pid->values(*ecu, UNIT_SYSTEM_METRIC)), before);
    }
}

// An ECU that did not answer shows nothing, not a 0 that reads like a value,
// also when another ECU's answer made the request a success.
TEST(SingleValuePids, EcuWithoutAnswerHasNoValue)
{
    // Two different ids, since values are looked up by ECU.
    auto answering = std::make_shared<FakeEcu>(0x7E8);
    auto silent = std::make_shared<FakeEcu>(0x7E9);
    for (const auto& d : DESCRIPTIONS) {
        SCOPED_TRACE(d.name);
        auto pid = d.make(*answering, OBD_MODE_CURRENT_DATA, 0);
        // Also empty while no ECU has answered at all.
        EXPECT_TRUE(pid->values(*silent, UNIT_SYSTEM_METRIC).empty());
        // Just the one ECU's answer is decoded; the silent ECU is never passed to the decoder.
        ASSERT_GT(Decode(*pid, answering, Bytes(d.payloadBytes, 0x42)), 0);
        EXPECT_EQ(pid->values(*answering, UNIT_SYSTEM_METRIC).size(), 1u);
        // Asked again after the decode, because now the PID does hold a value, though for the
        // other ECU.
        EXPECT_TRUE(pid->values(*silent, UNIT_SYSTEM_METRIC).empty());
        EXPECT_TRUE(pid->values(*silent, UNIT_SYSTEM_IMPERIAL).empty());
    }
}

// One payload with its expected outcome in both unit systems. The uid is not listed, as it follows
// from the PID.
struct DecodeCase {
    const char* name;
    MakePid make;
    // Data bytes alone, without the mode and PID that head an answer.
    Bytes payload;
    // Bytes the decoder reports as used, which is fewer than the payload holds in the rows with an
    // extra byte.
    int used;
    // The number behind the text, or TEXT_ONLY where the value has none.
    double metric;
    // The exact display text, so it also pins the number of decimals.
    const char* metricText;
    // Equal to the metric number for PIDs without an imperial conversion.
    double imperial;
    const char* imperialText;
};

// Marks a value that is text and not a number. NaN equals nothing, itself included, so it has to
// be recognised with std::isnan. Must stay above DECODES, whose entries copy it when they are
// initialised.
const double TEXT_ONLY = std::nan("");

// Whole-number readings drop their fraction toward zero: raw 0x0003 is 0.75 rpm and shows 0.
// Fahrenheit is made from the whole Celsius number: catalyst raw 5 is 0.5 - 40 = -39.5, kept as
// -39, then -38.2 shows as -38; starting from -39.5 would give -39. PID 0x54 is signed, so 0xFFFF
// is -1 Pa, and its -0.004 inches of water must show as 0.00 without a minus sign. Injection
// timing is raw / 128 - 210: 0x6900 = 26880 gives 210 - 210 = 0.
const DecodeCase DECODES[] = {
    // Engine speed, load, torque, run time and distance.
    {"load full", Make<CalculatedEngineLoad>(), {0xFF}, 1, 100.0, "100.0", 100.0, "100.0"},
    {"load half, extra byte ignored",
     Make<CalculatedEngineLoad>(),
     {0x80, 0x11},
     1,
     128 * 100.0 / 255.0,
     "50.2",
     128 * 100.0 / 255.0,
     "50.2"},
    {"rpm", Make<EngineRpm>(), {0x1A, 0xF8}, 2, 1726, "1726", 1726, "1726"},
    {"rpm quarter steps dropped", Make<EngineRpm>(), {0x00, 0x03}, 2, 0, "0", 0, "0"},
    {"rpm maximum", Make<EngineRpm>(), {0xFF, 0xFF}, 2, 16383, "16383", 16383, "16383"},
    {"air flow", Make<AirFlowRate>(), {0x01, 0x00}, 2, 2.56, "2.56", 2.56 * 0.132277357, "0.3"},
    {"run time in seconds", Make<EngineRuntime>(), {0x0E, 0x10}, 2, TEXT_ONLY, "3600", TEXT_ONLY, "3600"},
    {"distance with lamp on", Make<MilDistance>(), {0xFF, 0xFF}, 2, TEXT_ONLY, "65535", TEXT_ONLY, "40721"},
    {"1 km is 0 whole miles", Make<MilDistance>(), {0x00, 0x01}, 2, TEXT_ONLY, "1", TEXT_ONLY, "0"},
    {"distance since clear", Make<DistanceTraveled>(), {0x00, 0x64}, 2, TEXT_ONLY, "100", TEXT_ONLY, "62"},
    {"module voltage", Make<ControlModuleVoltage>(), {0x30, 0xD4}, 2, 12.5, "12.50", 12.5, "12.50"},
    {"absolute load maximum", Make<AbsoluteLoadValue>(), {0xFF, 0xFF}, 2, 25700, "25700.0", 25700, "25700.0"},
    {"absolute load 100", Make<AbsoluteLoadValue>(), {0x00, 0xFF}, 2, 100, "100.0", 100, "100.0"},
    {"run time with lamp on", Make<EngineRuntimeMil>(), {0x01, 0x00}, 2, TEXT_ONLY, "256", TEXT_ONLY, "256"},
    {"run time since clear", Make<EngineRuntimeDtc>(), {0x00, 0x3C}, 2, TEXT_ONLY, "60", TEXT_ONLY, "60"},
    {"battery charge",
     Make<BatteryPackRemainingCharge>(),
     {0x80},
     1,
     128 * 100.0 / 255.0,
     "50.2",
     128 * 100.0 / 255.0,
     "50.2"},
    {"fuel rate", Make<EngineFuelRate>(), {0x00, 0x65}, 2, 5.05, "5.05", 5.05, "5.05"},
    {"requested torque minimum", Make<RequestedTorque>(), {0x00}, 1, -125, "-125.0", -125, "-125.0"},
    {"requested torque zero", Make<RequestedTorque>(), {0x7D}, 1, 0, "0.0", 0, "0.0"},
    {"actual torque maximum", Make<ActualTorque>(), {0xFF}, 1, 130, "130.0", 130, "130.0"},
    {"reference torque", Make<ReferenceTorque>(), {0x01, 0x2C}, 2, 300, "300.0", 300, "300.0"},
    // Pressures.
    {"fuel pressure", Make<FuelPressure>(), {0xFF}, 1, 765, "765", 765 * PSI_PER_KPA, "111.0"},
    {"manifold pressure", Make<ManifoldPressure>(), {0x65}, 1, 101, "101.0", 101 * INHG_PER_KPA, "29.8"},
    {"relative rail pressure full",
     Make<RelativeFuelRailPressure>(),
     {0xFF, 0xFF},
     2,
     65535 * 0.079,
     "5177.3",
     65535 * 0.079 * PSI_PER_KPA,
     "750.9"},
    {"relative rail pressure step",
     Make<RelativeFuelRailPressure>(),
     {0x00, 0x01},
     2,
     0.079,
     "0.1",
     0.079 * PSI_PER_KPA,
     "0.0"},
    {"rail pressure", Make<FuelRailPressure>(), {0xFF, 0xFF}, 2, 655350, "655350", 95050.456695, "95050.5"},
    {"barometric pressure", Make<BarometricPressure>(), {0x65}, 1, 101, "101", 101 * INHG_PER_KPA, "29.8"},
    {"absolute evap step",
     Make<AbsoluteEvapSystemVaporPressure>(),
     {0x00, 0x01},
     2,
     0.005,
     "0.005",
     0.005 * INH2O,
     "0.02"},
    {"absolute evap full",
     Make<AbsoluteEvapSystemVaporPressure>(),
     {0xFF, 0xFF},
     2,
     327.675,
     "327.675",
     327.675 * INH2O,
     "1315.49"},
    {"evap positive", Make<EvapSystemVaporPressure>(), {0x7F, 0xFF}, 2, 32767, "32767", 32767 * INH2O / 1000, "131.55"},
    {"evap most negative",
     Make<EvapSystemVaporPressure>(),
     {0x80, 0x00},
     2,
     -32768,
     "-32768",
     -32768 * INH2O / 1000,
     "-131.55"},
    {"evap minus one", Make<EvapSystemVaporPressure>(), {0xFF, 0xFF}, 2, -1, "-1", -INH2O / 1000, "0.00"},
    {"absolute rail pressure",
     Make<AbsoluteFuelRailPressure>(),
     {0xFF, 0xFF},
     2,
     655350,
     "655350",
     95050.456695,
     "95050.5"},
    // Temperatures.
    {"coolant coldest", Make<EngineCoolantTemperature>(), {0x00}, 1, -40, "-40", -40, "-40"},
    {"coolant zero", Make<EngineCoolantTemperature>(), {0x28}, 1, 0, "0", 32, "32"},
    {"coolant hottest", Make<EngineCoolantTemperature>(), {0xFF}, 1, 215, "215", 419, "419"},
    {"coolant extra byte ignored", Make<EngineCoolantTemperature>(), {0x5A, 0x11}, 1, 50, "50", 122, "122"},
    {"intake air, fahrenheit truncated", Make<IntakeAirTemperature>(), {0x4D}, 1, 37, "37", 98, "98"},
    {"-39 C is -38 F", Make<AmbientAirTemperature>(), {0x01}, 1, -39, "-39", -38, "-38"},
    {"oil", Make<EngineOilTemperature>(), {0x8C}, 1, 100, "100", 212, "212"},
    {"catalyst zero", Make<CatalystTemperatureBank1Sensor1>(), {0x01, 0x90}, 2, 0, "0", 32, "32"},
    {"catalyst coldest", Make<CatalystTemperatureBank2Sensor1>(), {0x00, 0x00}, 2, -40, "-40", -40, "-40"},
    {"catalyst tenth dropped toward zero",
     Make<CatalystTemperatureBank1Sensor2>(),
     {0x00, 0x05},
     2,
     -39,
     "-39",
     -38,
     "-38"},
    {"catalyst hottest", Make<CatalystTemperatureBank2Sensor2>(), {0xFF, 0xFF}, 2, 6513, "6513", 11755, "11755"},
    // Positions and percentages (no imperial conversion).
    {"commanded egr", Make<CommandedEgr>(), {0xFF}, 1, 100, "100.0", 100, "100.0"},
    {"egr error minimum", Make<EgrError>(), {0x00}, 1, -100, "-100.0", -100, "-100.0"},
    {"egr error zero", Make<EgrError>(), {0x80}, 1, 0, "0.0", 0, "0.0"},
    {"egr error maximum", Make<EgrError>(), {0xFF}, 1, 99.21875, "99.2", 99.21875, "99.2"},
    {"evaporative purge", Make<EvaporativePurge>(), {0x80}, 1, 128 * 100 / 255.0, "50.2", 128 * 100 / 255.0, "50.2"},
    {"fuel level empty", Make<FuelLevelInput>(), {0x00}, 1, 0, "0.0", 0, "0.0"},
    {"commanded ratio full scale",
     Make<CommandedFar>(),
     {0xFF, 0xFF},
     2,
     2 * 65535 / 65536.0,
     "2.000",
     2 * 65535 / 65536.0,
     "2.000"},
    {"commanded ratio one", Make<CommandedFar>(), {0x80, 0x00}, 2, 1.0, "1.000", 1.0, "1.000"},
    {"relative throttle", Make<RelativeThrottlePosition>(), {0x33}, 1, 20, "20.0", 20, "20.0"},
    {"throttle B", Make<AbsoluteThrottlePositionB>(), {0x66}, 1, 40, "40.0", 40, "40.0"},
    {"throttle C", Make<AbsoluteThrottlePositionC>(), {0x99}, 1, 60, "60.0", 60, "60.0"},
    {"pedal D", Make<AcceleratorPedalPositionD>(), {0xCC}, 1, 80, "80.0", 80, "80.0"},
    {"pedal E", Make<AcceleratorPedalPositionE>(), {0x1A}, 1, 26 * 100 / 255.0, "10.2", 26 * 100 / 255.0, "10.2"},
    {"pedal F", Make<AcceleratorPedalPositionF>(), {0xFF, 0x00}, 1, 100, "100.0", 100, "100.0"},
    {"throttle actuator",
     Make<CommandedThrottleActuatorControl>(),
     {0x0D},
     1,
     13 * 100 / 255.0,
     "5.1",
     13 * 100 / 255.0,
     "5.1"},
    {"alcohol", Make<AlcoholFuelPercentage>(), {0x26}, 1, 38 * 100 / 255.0, "14.9", 38 * 100 / 255.0, "14.9"},
    {"relative pedal",
     Make<RelativeAcceleratorPedalPosition>(),
     {0x40},
     1,
     64 * 100 / 255.0,
     "25.1",
     64 * 100 / 255.0,
     "25.1"},
    {"injection timing earliest", Make<FuelInjectionTiming>(), {0x00, 0x00}, 2, -210, "-210.00", -210, "-210.00"},
    {"injection timing zero", Make<FuelInjectionTiming>(), {0x69, 0x00}, 2, 0, "0.00", 0, "0.00"},
    {"injection timing latest",
     Make<FuelInjectionTiming>(),
     {0xFF, 0xFF},
     2,
     301.9921875,
     "301.99",
     301.9921875,
     "301.99"},
};

// Checks the single value of a PID. As a helper it returns to its caller when the ASSERT fails, so
// the other unit systems and rows are still checked.
void ExpectValue(const Values& values, int uid, double number, const char* text)
{
    // Guards values[0]: a refused payload leaves the list empty, and indexing it would be
    // undefined.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]->uid(), uid);
    EXPECT_EQ(values[0]->textualValue(), text);
    // A text-only row must not merely have the right text: the value must not be of the numeric
    // type at all.
    if (std::isnan(number)) {
        EXPECT_EQ(std::dynamic_pointer_cast<NumericSensorValue>(values[0]), nullptr);
    } else {
        // The tolerance is relative for large numbers and has a floor of 1e-9, without which an
        // expected 0 would allow no rounding error. A textual value in a numeric row is caught as
        // well: NumberOf gives NaN for it, and EXPECT_NEAR fails on NaN.
        EXPECT_NEAR(NumberOf(values[0]), number, 1e-9 * std::max(1.0, std::abs(number)));
    }
}

// Runs the DECODES rows, each on a new PID object, and reads the value back three times from a
// single decode.
TEST(SingleValuePids, DecodePayloadsInBothUnitSystems)
{
    auto ecu = std::make_shared<FakeEcu>();
    for (const auto& c : DECODES) {
        SCOPED_TRACE(c.name);
        auto pid = c.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        // The result is compared with the bytes used and not the payload's size: {0x80, 0x11} for
        // the engine load must give 1.
        EXPECT_EQ(Decode(*pid, ecu, c.payload), c.used);
        // PID 0x05 gives uid 50. The uid is the same whichever unit system is asked for.
        const int uid = pid->pid() * 10;
        ExpectValue(pid->values(*ecu, UNIT_SYSTEM_METRIC), uid, c.metric, c.metricText);
        ExpectValue(pid->values(*ecu, UNIT_SYSTEM_IMPERIAL), uid, c.imperial, c.imperialText);
        // Any unit system other than imperial reads metric.
        ExpectValue(pid->values(*ecu, static_cast<UnitSystem>(7)), uid, c.metric, c.metricText);
    }
}

// The getters return plain numbers of a fixed type, so they have no way to say "no answer" and
// give 0 instead.
TEST(SingleValuePids, TypedGettersGiveTheStoredUnitsAndZeroWithoutAnswer)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    // A plain object is enough here, because the getters take the ECU by reference; the decoder
    // wants a shared pointer.
    FakeEcu silent(0x7E9);

    EngineRpm rpm(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // 0x1AF8 = 6904 quarter turns per minute, divided by 4 gives 1726.
    Decode(rpm, ecu, {0x1A, 0xF8});
    EXPECT_EQ(rpm.engineRpm(*ecu), 1726u);
    // Nothing was decoded for this ECU, and the reading of the other one must not be returned in
    // its place.
    EXPECT_EQ(rpm.engineRpm(silent), 0u);

    DistanceTraveled distance(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The largest distance: 65535 km * 0.62137 = 40721.48 miles, which the unsigned getter gives
    // as 40721.
    Decode(distance, ecu, {0xFF, 0xFF});
    EXPECT_EQ(distance.distance(*ecu, UNIT_SYSTEM_METRIC), 65535u);
    EXPECT_EQ(distance.distance(*ecu, UNIT_SYSTEM_IMPERIAL), 40721u);
    EXPECT_EQ(distance.distance(silent, UNIT_SYSTEM_IMPERIAL), 0u);

    IntakeAirTemperature air(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The raw byte 0 is the coldest reading, 0 - 40 = -40 °C, and so differs from the 0 that
    // stands for no answer.
    Decode(air, ecu, {0x00});
    EXPECT_EQ(air.temperature(*ecu, UNIT_SYSTEM_METRIC), -40);
    // 0, not 32 degrees Fahrenheit, for an ECU that has not answered.
    EXPECT_EQ(air.temperature(silent, UNIT_SYSTEM_IMPERIAL), 0);

    BarometricPressure baro(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // 0x65 = 101, one kPa per step.
    Decode(baro, ecu, {0x65});
    EXPECT_DOUBLE_EQ(baro.pressure(*ecu, UNIT_SYSTEM_METRIC), 101.0);
    EXPECT_DOUBLE_EQ(baro.pressure(silent, UNIT_SYSTEM_METRIC), 0.0);

    CalculatedEngineLoad load(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // 0xFF is full scale: 255 * 100 / 255 = 100 percent.
    Decode(load, ecu, {0xFF});
    EXPECT_DOUBLE_EQ(load.load(*ecu), 100.0);
    EngineFuelRate fuelRate(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // 0x0065 = 101 steps of 0.05 litres per hour give 5.05.
    Decode(fuelRate, ecu, {0x00, 0x65});
    EXPECT_DOUBLE_EQ(fuelRate.fuelRate(*ecu), 5.05);
    EXPECT_DOUBLE_EQ(fuelRate.fuelRate(silent), 0.0);
}

// One PID object serves several ECUs, so decoding for one must not touch the value of another.
TEST(SingleValuePids, TwoEcusKeepTheirOwnValues)
{
    auto engine = std::make_shared<FakeEcu>(0x7E8);
    auto gearbox = std::make_shared<FakeEcu>(0x7E9);
    EngineCoolantTemperature coolant(*engine, OBD_MODE_CURRENT_DATA, 0);
    // 0x5A = 90 gives 50 °C, and the gearbox's 0x50 = 80 gives 40 °C.
    Decode(coolant, engine, {0x5A});
    Decode(coolant, gearbox, {0x50});
    EXPECT_EQ(coolant.temperature(*engine, UNIT_SYSTEM_METRIC), 50);
    EXPECT_EQ(coolant.temperature(*gearbox, UNIT_SYSTEM_METRIC), 40);
    // A later answer of the same ECU replaces its value.
    Decode(coolant, engine, {0x28});
    // The raw 0x28 = 40 is 0 °C. The ECU has answered, so this 0 is shown as a value and not left
    // out.
    EXPECT_EQ(TextsOf(coolant.values(*engine, UNIT_SYSTEM_METRIC)), std::vector<std::string>{"0"});
    // The engine's second answer leaves the gearbox's reading as it was.
    EXPECT_EQ(TextsOf(coolant.values(*gearbox, UNIT_SYSTEM_METRIC)), std::vector<std::string>{"40"});

    // Two similar classes on the same ECU, to show that they share no stored value.
    AbsoluteThrottlePositionB b(*engine, OBD_MODE_CURRENT_DATA, 0);
    AbsoluteThrottlePositionC c(*engine, OBD_MODE_CURRENT_DATA, 0);
    Decode(b, engine, {0xFF});
    EXPECT_DOUBLE_EQ(b.position(*engine), 100.0);
    // Throttle C has decoded nothing, so B's 100 percent must not appear here.
    EXPECT_DOUBLE_EQ(c.position(*engine), 0.0);
    // PID 0x47 is 71, so the uid is 710.
    EXPECT_EQ(UidsOf(b.values(*engine, UNIT_SYSTEM_METRIC)), std::vector<int>{710});
}

// The air flow, manifold pressure and commanded ratio scale by the full-scale
// values the ECU announced when the answer came.
TEST(SingleValuePids, ScalingFollowsTheEcusFullScaleValues)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    // Keeps the default full-scale values, as the reference for the ECU that announces its own.
    auto other = std::make_shared<FakeEcu>(0x7E9);

    // Has to come before the decode, because the scale is applied when the payload is decoded and
    // not when the value is read.
    ecu->setAirFlowRateMax(1000);
    AirFlowRate maf(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The highest raw value stands for the announced maximum, so 0xFFFF now means 1000 and not
    // 655.35.
    Decode(maf, ecu, {0xFF, 0xFF});
    EXPECT_DOUBLE_EQ(maf.airFlowRate(*ecu, UNIT_SYSTEM_METRIC), 1000.0);
    // The described range follows the ECU passed in, so the same PID object gives two different
    // upper limits here.
    EXPECT_DOUBLE_EQ(maf.sensorInfo(*ecu)[0]->maxValue(UNIT_SYSTEM_METRIC), 1000.0);
    EXPECT_DOUBLE_EQ(maf.sensorInfo(*other)[0]->maxValue(UNIT_SYSTEM_METRIC), 655.35);
    // A value keeps the scale it was decoded with.
    ecu->setAirFlowRateMax(500);
    EXPECT_DOUBLE_EQ(maf.airFlowRate(*ecu, UNIT_SYSTEM_METRIC), 1000.0);

    // Doubles the manifold sensor's default full scale of 255 kPa.
    ecu->setIntakeManifoldAbsolutePressureMax(510);
    ManifoldPressure map(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The same byte goes to both ECUs: 0x65 = 101 is 101 * 510 / 255 = 202 kPa for this one and
    // 101 kPa for the one with the default scale.
    Decode(map, ecu, {0x65});
    Decode(map, other, {0x65});
    EXPECT_DOUBLE_EQ(map.pressure(*ecu, UNIT_SYSTEM_METRIC), 202.0);
    EXPECT_DOUBLE_EQ(map.pressure(*other, UNIT_SYSTEM_METRIC), 101.0);
    EXPECT_DOUBLE_EQ(map.sensorInfo(*ecu)[0]->maxValue(UNIT_SYSTEM_METRIC), 510.0);
    EXPECT_DOUBLE_EQ(map.sensorInfo(*other)[0]->maxValue(UNIT_SYSTEM_METRIC), 255.0);

    // Doubles the default maximum of 2.
    ecu->setEquivalenceRatioMax(4);
    CommandedFar far(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // 0x8000 is half of 65536, so the ratio is 4 / 2 = 2.0. The third byte is not part of the
    // value, and the decoder reports 2 bytes used.
    EXPECT_EQ(far.fromPayload(ecu, {0x80, 0x00, 0x0C}), 2);
    EXPECT_DOUBLE_EQ(far.equivalenceRatio(*ecu), 2.0);
    // The ratio has no unit, so the imperial range has the announced maximum too.
    EXPECT_DOUBLE_EQ(far.sensorInfo(*ecu)[0]->maxValue(UNIT_SYSTEM_IMPERIAL), 4.0);
    // One byte is too short for this PID; the refusal must leave the 2.0 from before in place.
    EXPECT_EQ(far.fromPayload(ecu, {0x80}), -1);
    EXPECT_DOUBLE_EQ(far.equivalenceRatio(*ecu), 2.0);
    EXPECT_DOUBLE_EQ(far.equivalenceRatio(*other), 0.0);
}

// Through the request cycle: two ECUs asked, one answers. The request is a
// success, and the silent ECU shows no value rather than a 0.
TEST(SingleValuePids, RequestCycleWithOneOfTwoEcusAnswering)
{
    auto engine = std::make_shared<FakeEcu>(0x7E8);
    auto gearbox = std::make_shared<FakeEcu>(0x7E9);
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->addEcu(engine);
    proxy->addEcu(gearbox);
    // The answer starts with 0x41, the mode 0x01 plus 0x40, and repeats the PID. The request cycle
    // strips these two bytes, and the decoder sees {0x1A, 0xF8}. No answer is scripted for 0x7E9.
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}});
    // A freeze-frame answer also repeats the frame number, so its header is three bytes. The
    // engine's data byte is 0x7B = 123, thus 83 °C, while the gearbox's answer ends with the
    // header.
    proxy->script({0x02, 0x05, 0x01}, {{0x7E8, {0x42, 0x05, 0x01, 0x7B}}, {0x7E9, {0x42, 0x05, 0x01}}});

    EngineRpm rpm(*engine, OBD_MODE_CURRENT_DATA, 0);
    // One answering ECU is enough for success, so the result does not tell which ECUs have a
    // value; that takes values() for the ECU in question.
    ASSERT_EQ(rpm.update(proxy), TR_SUCCESS);
    EXPECT_EQ(TextsOf(rpm.values(*engine, UNIT_SYSTEM_METRIC)), std::vector<std::string>{"1726"});
    EXPECT_TRUE(rpm.values(*gearbox, UNIT_SYSTEM_METRIC).empty());

    // Freeze frame 1; the gearbox's answer has no data byte and is not decoded.
    EngineCoolantTemperature coolant(*engine, OBD_MODE_FREEZE_FRAME, 1);
    // Still a success: the gearbox's answer without data does not spoil the engine's good one.
    ASSERT_EQ(coolant.update(proxy), TR_SUCCESS);
    // 83 °C is 181.4 °F, cut to 181.
    EXPECT_EQ(TextsOf(coolant.values(*engine, UNIT_SYSTEM_IMPERIAL)), std::vector<std::string>{"181"});
    EXPECT_TRUE(coolant.values(*gearbox, UNIT_SYSTEM_IMPERIAL).empty());

    // Nobody answers: the request fails and nothing is shown.
    MilDistance distance(*engine, OBD_MODE_CURRENT_DATA, 0);
    // The request {0x01, 0x21} has no script in this proxy, which plays the part of a bus where no
    // ECU answers.
    EXPECT_EQ(distance.update(proxy), TR_TIMEOUT);
    EXPECT_TRUE(distance.values(*engine, UNIT_SYSTEM_METRIC).empty());
}

// The same PID class has to serve an ECU that speaks UDS: the request and the answer's header
// change, the data byte and its decoding do not.
TEST(SingleValuePids, UdsEcuIsAskedThroughDataIdentifiers)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    // Needed before the request is built, since the ECU's protocol decides its form.
    ecu->setDiagnosticProtocol(DP_UDS);
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->addEcu(ecu);
    // Service 0x22 reads a data identifier, here 0xF446, which is 0xF400 plus the PID 0x46. The
    // answer starts with 0x62 = 0x22 + 0x40 and repeats the identifier, so three bytes precede the
    // data.
    proxy->script({0x22, 0xF4, 0x46}, {{0x7E8, {0x62, 0xF4, 0x46, 0x3C}}});

    AmbientAirTemperature ambient(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // Checked apart from the update, so a wrong request shows up as its bytes and not just as a
    // failed cycle.
    EXPECT_EQ(ambient.getRequestData(), (Bytes{0x22, 0xF4, 0x46}));
    ASSERT_EQ(ambient.update(proxy), TR_SUCCESS);
    // 0x3C = 60, less 40 gives 20 °C. A header cut to two bytes would leave 0x46 as the first data
    // byte and give 30.
    EXPECT_EQ(ambient.temperature(*ecu, UNIT_SYSTEM_METRIC), 20);
}

} // namespace
