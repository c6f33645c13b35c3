// Vehicle speed, timing advance, throttle position, warm-ups and evaporative
// system vapour pressure (0x0D, 0x0E, 0x11, 0x30, 0x32).

#include "obd/powertrain/throttleposition.h"
#include "obd/powertrain/timingadvance.h"
#include "obd/powertrain/vaporpressure.h"
#include "obd/powertrain/vehiclespeed.h"
#include "obd/powertrain/warmups.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

// Feeds raw answer bytes to five single-value decoders and checks the return code, the display
// text in metric and imperial units, and the typed accessors. Each table row passes through
// RunSpeedCases, which decodes it and compares the text stored for that ECU under one numeric id.
// The result is the number of bytes the decoder used, not the payload length, so {0xFF, 0x12}
// gives 1 for a speed; -1 means the answer was refused, and the row's two texts are then not
// compared. Separate tests cover the descriptions and the separation of values between ECUs.
struct SpeedCase {
    const char* name;
    Bytes payload;
    int result;
    std::string metric;
    std::string imperial;
};

// Decodes each payload into a fresh object and reads its one value.
template <typename Pid>
void RunSpeedCases(int uid, const std::vector<SpeedCase>& cases)
{
    for (const SpeedCase& c : cases) {
        auto ecu = MakeEcu();
        Decoder<Pid> pid(*ecu);
        // A mismatch is recorded without leaving the loop, so the remaining rows still run; the
        // row name tells which payload failed.
        EXPECT_EQ(pid.fromPayload(ecu, c.payload), c.result) << c.name;
        if (c.result < 0) {
            // A refused answer leaves the ECU without a value (not a 0).
            ExpectValues(pid, *ecu, {}, c.name);
        } else {
            ExpectValues(pid, *ecu, {{uid, c.metric, c.imperial}}, c.name);
        }
    }
}

TEST(SingleValuePids, Descriptions)
{
    auto ecu = MakeEcu();
    VehicleSpeed speed(*ecu, OBD_MODE_CURRENT_DATA, 0);
    TimingAdvance timing(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ThrottlePosition throttle(*ecu, OBD_MODE_CURRENT_DATA, 0);
    WarmUps warmUps(*ecu, OBD_MODE_CURRENT_DATA, 0);
    VaporPressure vapour(*ecu, OBD_MODE_CURRENT_DATA, 0);
    struct Row {
        // Holds a reference to the common base, so the objects above must outlive the table.
        PowertrainParameter& pid;
        int id;
        ExpectedInfo info;
    };
    // The limits are exact conversions, not display text: 255 * 0.62137 gives 158.44935 mph,
    // although the decoded value shows as 158. Likewise -8192 Pa * 0.00401463092093 gives about
    // -32.888 inH2O.
    const Row rows[] = {
        {speed, 0x0D, {130, "Vehicle Speed Sensor", true, UNIT_KMH, 0, 255, UNIT_MPH, 0, 158.44934999999998}},
        {timing,
         0x0E,
         // Degrees before top dead centre, labelled as such in both systems.
         {140, "Ignition Timing Advance for #1 Cylinder", true, UNIT_DEGREE, -64, 63.5, UNIT_DEGREE, -64, 63.5}},
        {throttle, 0x11, {170, "Absolute Throttle Position", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100}},
        {warmUps, 0x30, {480, "Number of warm-ups since DTCs cleared", false, UNIT_NONE, 0, 255, UNIT_NONE, 0, 255}},
        {vapour,
         0x32,
         {500, "Evap System Vapor Pressure", true, UNIT_PA, -8192, 8191.75, UNIT_INH2O, -32.88785650425856,
          32.88685284652833}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.pid.pid(), row.id);
        EXPECT_EQ(row.pid.description(), row.info.caption);
        // The request is the mode byte followed by the id, such as {0x01, 0x0D} for speed. The
        // extra parentheses keep the comma in the braces from splitting the macro's arguments, and
        // the cast avoids a narrowing error from int.
        EXPECT_EQ(row.pid.getRequestData(), (Bytes{0x01, static_cast<uint8_t>(row.id)}));
        ExpectInfos(row.pid, *ecu, {row.info});
    }
}

TEST(VehicleSpeed, Values)
{
    // mph is truncated toward zero (1 km/h = 0.62 mph shows 0, 3 km/h = 1.86 mph shows 1).
    RunSpeedCases<VehicleSpeed>(130, {
                                         {"100 km/h", {0x64}, 1, "100", "62"},
                                         {"1 km/h", {0x01}, 1, "1", "0"},
                                         {"highest", {0xFF, 0x12}, 1, "255", "158"},
                                         {"3 km/h", {0x03}, 1, "3", "1"},
                                         {"empty", {}, -1, "", ""},
                                     });
    auto ecu = MakeEcu();
    Decoder<VehicleSpeed> pid(*ecu);
    // Stops the test on failure, because the reads below, values.at(0) included, need a decoded
    // value.
    ASSERT_EQ(pid.fromPayload(ecu, {0x64}), 1);
    EXPECT_EQ(pid.speed(*ecu, UNIT_SYSTEM_METRIC), 100u);
    EXPECT_EQ(pid.speed(*ecu, UNIT_SYSTEM_IMPERIAL), 62u);
    const auto values = pid.values(*ecu, UNIT_SYSTEM_METRIC);
    // The cast gives null for any other number type, so this pins the stored value to unsigned
    // int, which the text comparison alone might not reveal.
    EXPECT_NE(std::dynamic_pointer_cast<ConcreateNumericSensorValue<unsigned int>>(values.at(0)), nullptr);
}

TEST(TimingAdvance, Values)
{
    // One step is half a degree, offset by -64: 0x80 is 128 / 2 - 64 = 0.0 and 0xFF is 255 / 2 -
    // 64 = 63.5.
    RunSpeedCases<TimingAdvance>(140, {
                                          {"lowest", {0x00}, 1, "-64.0", "-64.0"},
                                          {"zero", {0x80}, 1, "0.0", "0.0"},
                                          {"highest", {0xFF}, 1, "63.5", "63.5"},
                                          {"empty", {}, -1, "", ""},
                                      });
}

TEST(ThrottlePosition, Values)
{
    // The byte is scaled by 100 / 255, so 0x80 gives 50.196, shown as 50.2; the second byte of
    // that row must not affect it.
    RunSpeedCases<ThrottlePosition>(170, {
                                             {"closed", {0x00}, 1, "0.0", "0.0"},
                                             {"open", {0xFF}, 1, "100.0", "100.0"},
                                             {"half", {0x80, 0xFF}, 1, "50.2", "50.2"},
                                             {"empty", {}, -1, "", ""},
                                         });
    auto ecu = MakeEcu();
    Decoder<ThrottlePosition> pid(*ecu);
    ASSERT_EQ(pid.fromPayload(ecu, {0x01}), 1);
    // The accessor returns the unrounded percentage, about 0.392 here, while the text has one
    // decimal.
    EXPECT_DOUBLE_EQ(pid.position(*ecu), 100.0 / 255.0);
}

TEST(WarmUps, Values)
{
    RunSpeedCases<WarmUps>(480, {
                                    {"twelve", {0x0C}, 1, "12", "12"},
                                    {"most", {0xFF}, 1, "255", "255"},
                                    {"empty", {}, -1, "", ""},
                                });
    auto ecu = MakeEcu();
    Decoder<WarmUps> pid(*ecu);
    ASSERT_EQ(pid.fromPayload(ecu, {0x0C}), 1);
    EXPECT_EQ(pid.count(*ecu), 12u);
    // An ECU with no decoded answer reads as 0, so this accessor alone can't tell "no answer" from
    // a true count of zero.
    EXPECT_EQ(pid.count(*MakeEcu(0x7E9)), 0u);
}

TEST(VaporPressure, SignedQuarterPascals)
{
    // Two bytes, high byte first, form a signed 16-bit number of quarter pascals: 0xFFFC is -4,
    // hence -1.0 Pa. The text has one decimal in pascals and three in inches of water, so 8191.75
    // shows as 8191.8. A single byte is refused.
    RunSpeedCases<VaporPressure>(500, {
                                          {"lowest", {0x80, 0x00}, 2, "-8192.0", "-32.888"},
                                          {"highest", {0x7F, 0xFF, 0x00}, 2, "8191.8", "32.887"},
                                          {"minus one", {0xFF, 0xFC}, 2, "-1.0", "-0.004"},
                                          {"one byte", {0x12}, -1, "", ""},
                                      });
    auto ecu = MakeEcu();
    Decoder<VaporPressure> pid(*ecu);
    ASSERT_EQ(pid.fromPayload(ecu, {0x7F, 0xFF}), 2);
    EXPECT_DOUBLE_EQ(pid.pressure(*ecu, UNIT_SYSTEM_METRIC), 8191.75);
    EXPECT_DOUBLE_EQ(pid.pressure(*ecu, UNIT_SYSTEM_IMPERIAL), 8191.75 * 0.00401463092093);
}

TEST(SingleValuePids, EachEcuKeepsItsValueAndARefusedAnswerKeepsTheOldOne)
{
    auto engine = MakeEcu(0x7E8);
    auto gearbox = MakeEcu(0x7E9);
    // Built with the engine ECU, yet the same object also decodes for the gearbox; the ECU passed
    // to each call selects the value.
    Decoder<VehicleSpeed> pid(*engine);
    ASSERT_EQ(pid.fromPayload(engine, {0x10}), 1);
    ASSERT_EQ(pid.fromPayload(gearbox, {0x20}), 1);
    ASSERT_EQ(pid.fromPayload(engine, {0x30}), 1);
    // The refusal has to follow a good answer from the same ECU, since only then is there an old
    // value to lose: the gearbox must still read 0x20, while the engine's second answer replaced
    // 0x10 with 0x30.
    EXPECT_EQ(pid.fromPayload(gearbox, {}), -1);
    EXPECT_EQ(pid.speed(*engine, UNIT_SYSTEM_METRIC), 0x30u);
    EXPECT_EQ(pid.speed(*gearbox, UNIT_SYSTEM_METRIC), 0x20u);
}

} // namespace
