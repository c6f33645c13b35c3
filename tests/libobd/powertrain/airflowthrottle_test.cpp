// Mass air flow, EGR, diesel intake air flow and throttle actuator PIDs
// (0x66, 0x69, 0x6A, 0x6C).

#include "obd/powertrain/dieselintakeairflow.h"
#include "obd/powertrain/egr.h"
#include "obd/powertrain/massairflow.h"
#include "obd/powertrain/throttlecontrolposition.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

// Builds the expected description of a percentage sensor. A percentage needs no conversion, so the
// metric and the imperial half get the same unit and limits; only the EGR errors pass a range of
// their own.
ExpectedInfo Percent(int uid, const std::string& caption, double min = 0, double max = 100)
{
    return {uid, caption, true, UNIT_PERCENT, min, max, UNIT_PERCENT, min, max};
}

struct AirflowCase {
    const char* name;
    // The support byte comes first, then the sensor data, without service or PID byte.
    Bytes payload;
    // An entry is the sensor's uid, its metric text and its imperial text.
    std::vector<ExpectedValue> values;
};

// Decodes each payload with a new ECU and a new decoder, so that no value of an earlier case can
// satisfy a later one. A refused payload ends this helper at the ASSERT and skips the remaining
// cases, but the calling test goes on.
template <typename Pid>
void RunAirflowCases(const std::vector<AirflowCase>& cases)
{
    for (const AirflowCase& c : cases) {
        auto ecu = MakeEcu();
        Decoder<Pid> pid(*ecu);
        ASSERT_GE(pid.fromPayload(ecu, c.payload), 0) << c.name;
        ExpectValues(pid, *ecu, c.values, c.name);
    }
}

TEST(MassAirFlow, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    MassAirFlow pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The largest raw value divided by 32: 0xFFFF = 65535, and 65535 / 32 = 2047.96875 g/s.
    const double max = 2047.96875;
    ExpectInfos(pid, *ecu,
                {{1020, "Sensor A", true, UNIT_GRAM_PER_SECOND, 0, max, UNIT_LB_PER_MINUTE, 0, 270.8998934685938},
                 {1021, "Sensor B", true, UNIT_GRAM_PER_SECOND, 0, max, UNIT_LB_PER_MINUTE, 0, 270.8998934685938}});
    // Bits 0 and 1 of the first byte announce sensors A and B. 0x0190 = 400 gives 400 / 32 = 12.5
    // g/s, or about 1.65 lb/min. With 0x02 the bytes of sensor A are still in the payload but give
    // no value.
    RunAirflowCases<MassAirFlow>({
        {"both", {0x03, 0x01, 0x90, 0xFF, 0xFF}, {{1020, "12.50", "1.7"}, {1021, "2047.97", "270.9"}}},
        {"sensor B", {0x02, 0x01, 0x90, 0x00, 0x01}, {{1021, "0.03", "0.0"}}},
    });
}

TEST(MassAirFlow, Getters)
{
    auto ecu = MakeEcu();
    Decoder<MassAirFlow> pid(*ecu);
    // Bit 0 is clear, so sensor A reads 0.0 although its bytes hold 400. The result 5 counts the
    // whole payload, the bytes of the absent sensor included.
    ASSERT_EQ(pid.fromPayload(ecu, {0x02, 0x01, 0x90, 0xFF, 0xFF}), 5);
    EXPECT_DOUBLE_EQ(pid.sensorA(*ecu, UNIT_SYSTEM_METRIC), 0.0);
    EXPECT_DOUBLE_EQ(pid.sensorA(*ecu, UNIT_SYSTEM_IMPERIAL), 0.0);
    EXPECT_DOUBLE_EQ(pid.sensorB(*ecu, UNIT_SYSTEM_METRIC), 2047.96875);
    EXPECT_DOUBLE_EQ(pid.sensorB(*ecu, UNIT_SYSTEM_IMPERIAL), 270.8998934685938);
    ASSERT_EQ(pid.fromPayload(ecu, {0x01, 0x01, 0x90, 0xFF, 0xFF}), 5);
    EXPECT_DOUBLE_EQ(pid.sensorA(*ecu, UNIT_SYSTEM_IMPERIAL), 1.6534669625);
}

TEST(Egr, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    Egr pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(pid, *ecu,
                {Percent(1050, "Commanded EGR Duty Cycle/Position A"),
                 Percent(1051, "Actual EGR Duty Cycle/Position A"), Percent(1052, "EGR Error A", -100, 99.22),
                 Percent(1053, "Commanded EGR Duty Cycle/Position B"),
                 Percent(1054, "Actual EGR Duty Cycle/Position B"), Percent(1055, "EGR Error B", -100, 99.22)});
    // Bits 0 to 5 announce the six values in the order of their bytes. Commanded and actual values
    // are raw * 100 / 255, so 0x80 gives 50.2. Errors are signed around 128, (raw - 128) * 100 /
    // 128: 0x00 gives -100, 0x80 gives 0 and 0xFF gives 99.21875. The mask 0x24 selects just the
    // two errors.
    RunAirflowCases<Egr>({
        {"all six",
         {0x3F, 0xFF, 0x01, 0x00, 0x80, 0x00, 0xFF},
         {{1050, "100.0", "100.0"},
          {1051, "0.4", "0.4"},
          {1052, "-100.0", "-100.0"},
          {1053, "50.2", "50.2"},
          {1054, "0.0", "0.0"},
          {1055, "99.2", "99.2"}}},
        {"errors only", {0x24, 0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0x7F}, {{1052, "0.0", "0.0"}, {1055, "-0.8", "-0.8"}}},
    });
}

TEST(Egr, Getters)
{
    auto ecu = MakeEcu();
    Decoder<Egr> pid(*ecu);
    // The mask 0x3E lacks bit 0, so commanded A reads 0.0 despite its 0xFF. 0x33 = 51 is exactly
    // 20 %, which allows a comparison without rounding.
    ASSERT_EQ(pid.fromPayload(ecu, {0x3E, 0xFF, 0x33, 0xFF, 0x66, 0x99, 0x00}), 7);
    EXPECT_DOUBLE_EQ(pid.commandedEgrA(*ecu), 0.0);
    EXPECT_DOUBLE_EQ(pid.actualEgrA(*ecu), 20.0);
    EXPECT_DOUBLE_EQ(pid.egrErrorA(*ecu), 99.21875);
    EXPECT_DOUBLE_EQ(pid.commandedEgrB(*ecu), 40.0);
    EXPECT_DOUBLE_EQ(pid.actualEgrB(*ecu), 60.0);
    EXPECT_DOUBLE_EQ(pid.egrErrorB(*ecu), -100.0);
}

TEST(DieselIntakeAirFlow, DescriptionsValuesAndGetters)
{
    auto ecu = MakeEcu();
    Decoder<DieselIntakeAirFlow> pid(*ecu);
    ExpectInfos(pid, *ecu,
                {Percent(1060, "Commanded IAF Control A"), Percent(1061, "Relative IAF Position A"),
                 Percent(1062, "Commanded IAF Control B"), Percent(1063, "Relative IAF Position B")});
    // 0x0F announces four values of one byte each, scaled by 100 / 255: 0x80 = 128 gives 50.2 and
    // 0x01 gives 0.4.
    RunAirflowCases<DieselIntakeAirFlow>({
        {"all four",
         {0x0F, 0xFF, 0x80, 0x01, 0x00},
         {{1060, "100.0", "100.0"}, {1061, "50.2", "50.2"}, {1062, "0.4", "0.4"}, {1063, "0.0", "0.0"}}},
    });
    // Multiples of 51 give whole percentages, 20, 40, 60 and 80, so a swap of two bytes would show
    // in the getters.
    ASSERT_EQ(pid.fromPayload(ecu, {0x0F, 0x33, 0x66, 0x99, 0xCC}), 5);
    EXPECT_DOUBLE_EQ(pid.commandedControlA(*ecu), 20.0);
    EXPECT_DOUBLE_EQ(pid.relativePositionA(*ecu), 40.0);
    EXPECT_DOUBLE_EQ(pid.commandedControlB(*ecu), 60.0);
    EXPECT_DOUBLE_EQ(pid.relativePositionB(*ecu), 80.0);
}

TEST(ThrottleControlPosition, DescriptionsValuesAndGetters)
{
    auto ecu = MakeEcu();
    Decoder<ThrottleControlPosition> pid(*ecu);
    ExpectInfos(pid, *ecu,
                {Percent(1080, "Commanded Actuator Control A"), Percent(1081, "Relative Position A"),
                 Percent(1082, "Commanded Actuator Control B"), Percent(1083, "Relative Position B")});
    // In the second case 0x0A sets bits 1 and 3, the two relative positions. Their values still
    // come from the second and fourth data bytes, as absent values keep their place.
    RunAirflowCases<ThrottleControlPosition>({
        {"all four",
         {0x0F, 0x00, 0x01, 0x80, 0xFF},
         {{1080, "0.0", "0.0"}, {1081, "0.4", "0.4"}, {1082, "50.2", "50.2"}, {1083, "100.0", "100.0"}}},
        {"A = 0A", {0x0A, 0x33, 0x66, 0x99, 0xCC}, {{1081, "40.0", "40.0"}, {1083, "80.0", "80.0"}}},
    });
    // 0x05 is the opposite mask: both commanded values are present, and the relative positions
    // read 0.0 although their bytes are 0x66 and 0xCC.
    ASSERT_EQ(pid.fromPayload(ecu, {0x05, 0x33, 0x66, 0x99, 0xCC}), 5);
    EXPECT_DOUBLE_EQ(pid.commandedActuatorControlA(*ecu), 20.0);
    EXPECT_DOUBLE_EQ(pid.relativePositionA(*ecu), 0.0);
    EXPECT_DOUBLE_EQ(pid.commandedActuatorControlB(*ecu), 60.0);
    EXPECT_DOUBLE_EQ(pid.relativePositionB(*ecu), 0.0);
}

} // namespace
