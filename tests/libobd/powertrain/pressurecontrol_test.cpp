// Fuel, injection, turbocharger, boost, wastegate and exhaust pressure PIDs
// (0x6D to 0x74): descriptions, decoding and display in both unit systems.

#include "obd/powertrain/boostpressurecontrol.h"
#include "obd/powertrain/exhaustpressure.h"
#include "obd/powertrain/fuelpressurecontrolsystem.h"
#include "obd/powertrain/injectionpressurecontrolsystem.h"
#include "obd/powertrain/turbochargercompressorinletpressure.h"
#include "obd/powertrain/turbochargerrpm.h"
#include "obd/powertrain/variablegeometryturbocontrol.h"
#include "obd/powertrain/wastegatecontrol.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

// Checks live-data PIDs whose payload opens with a support byte: a set bit means the ECU reports
// that field, a clear bit means the field's bytes are to be ignored. Descriptions are compared
// through ExpectInfos on a PID that has decoded nothing, while tables of payloads go through
// RunPressureCases, which decodes a row and compares the texts in both unit systems. Further
// blocks call the typed getters, which give 0 for a field the ECU does not report, where values()
// leaves the field out. The factors below are multiplied with kPa figures and compared as doubles,
// so they need the same digits as the library's own.
constexpr double PSI = 0.1450377;
// Inches of mercury per kPa. 200 * INHG is compared with EXPECT_DOUBLE_EQ, so a shorter constant
// would make that check fail.
constexpr double INHG = 0.295300586467;

// One table row. A field whose support bit is clear must be left out of the expected list, because
// ExpectValues compares the number of values before it looks at them.
struct PressureCase {
    const char* name;
    // The decoder's whole input, support byte first; the answer's header is not part of it.
    Bytes payload;
    // In the order values() gives them, which is by uid and not by position in the payload.
    std::vector<ExpectedValue> values;
};

// Runs rows against one PID class. An ASSERT in here or in ExpectValues leaves just that helper: a
// wrong value count still lets the next row run, and a refused payload ends this table but not the
// calling test.
template <typename Pid>
void RunPressureCases(const std::vector<PressureCase>& cases)
{
    for (const PressureCase& c : cases) {
        // A new ECU and PID for each row, so a value left from the row before cannot satisfy this
        // one.
        auto ecu = MakeEcu();
        Decoder<Pid> pid(*ecu);
        // The decoder returns the number of bytes it used, and a negative number when it refuses
        // the payload.
        ASSERT_GE(pid.fromPayload(ecu, c.payload), 0) << c.name;
        ExpectValues(pid, *ecu, c.values, c.name);
    }
}

// All six descriptions are expected although no payload has been decoded: the list does not depend
// on what the ECU supports.
TEST(FuelPressureControlSystem, Descriptions)
{
    auto ecu = MakeEcu();
    FuelPressureControlSystem pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // A pressure is two bytes in steps of 10 kPa, so the top is 65535 * 10 = 655350 kPa. A
    // temperature is one byte less 40, which gives -40 to 215 °C, and 215 * 1.8 + 32 = 419 °F.
    const double max = 655350 * PSI;
    ExpectInfos(pid, *ecu,
                {{1090, "Commanded Fuel Rail Pressure A", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1091, "Fuel Rail Pressure A", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1092, "Fuel Temperature A", true, UNIT_CELSIUS, -40, 215, UNIT_FAHRENHEIT, -40, 419},
                 {1093, "Commanded Fuel Rail Pressure B", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1094, "Fuel Rail Pressure B", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1095, "Fuel Temperature B", true, UNIT_CELSIUS, -40, 215, UNIT_FAHRENHEIT, -40, 419}});
}

// Support bits 0x01 to 0x20 stand for uids 1090 to 1095 in order. 0x05 therefore leaves 1090 and
// 1092, and 0x24 leaves 1092 and 1095.
TEST(FuelPressureControlSystem, Values)
{
    // Layout: support byte, pressures in bytes 1-2 and 3-4, temperature in 5, then the same for B
    // in 6-7, 8-9 and 10. In the first row bytes 3-4 are 0x0064 = 100, so 1000 kPa or 145.0 psi,
    // and byte 10 is 1 - 40 = -39 °C, which is -38.2 °F and shows as -38.
    RunPressureCases<FuelPressureControlSystem>({
        {"all six",
         {0x3F, 0xFF, 0xFF, 0x00, 0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
         {{1090, "655350", "95050.5"},
          {1091, "1000", "145.0"},
          {1092, "-40", "-40"},
          {1093, "2560", "371.3"},
          {1094, "0", "0.0"},
          {1095, "-39", "-38"}}},
        {"A = 05", {0x05, 0x00, 0x0A, 0, 0, 0x5A, 0, 0, 0, 0, 0}, {{1090, "100", "14.5"}, {1092, "50", "122"}}},
        // -37 °C is -34.6 °F: truncated toward zero to -34, as the whole-number readings are.
        {"temperature truncates toward zero",
         {0x24, 0, 0, 0, 0, 0x03, 0, 0, 0, 0, 0xFF},
         {{1092, "-37", "-34"}, {1095, "215", "419"}}},
    });
}

TEST(FuelPressureControlSystem, GettersGiveZeroForWhatTheEcuDoesNotReport)
{
    auto ecu = MakeEcu();
    Decoder<FuelPressureControlSystem> pid(*ecu);
    // Nothing has been decoded yet, and the getter still answers with 0.
    EXPECT_DOUBLE_EQ(pid.fuelRailPressureB(*ecu, UNIT_SYSTEM_METRIC), 0.0);
    // The payload is used in full: 1 support byte + 2 * (2 + 2 + 1) = 11. Temperature A is 0x5A =
    // 90, less 40 gives 50 °C or 122 °F.
    ASSERT_EQ(pid.fromPayload(ecu, {0x3F, 0, 1, 0, 2, 0x5A, 0, 3, 0, 4, 0x28}), 11);
    EXPECT_DOUBLE_EQ(pid.commandedFuelRailPressureA(*ecu, UNIT_SYSTEM_METRIC), 10.0);
    EXPECT_DOUBLE_EQ(pid.fuelRailPressureA(*ecu, UNIT_SYSTEM_IMPERIAL), 20 * PSI);
    EXPECT_EQ(pid.fuelTemperatureA(*ecu, UNIT_SYSTEM_IMPERIAL), 122);
    EXPECT_DOUBLE_EQ(pid.commandedFuelRailPressureB(*ecu, UNIT_SYSTEM_METRIC), 30.0);
    EXPECT_DOUBLE_EQ(pid.fuelRailPressureB(*ecu, UNIT_SYSTEM_METRIC), 40.0);
    // This 0 is a real reading, 0x28 = 40 less 40. A getter cannot tell it from an unreported
    // field; values() can.
    EXPECT_EQ(pid.fuelTemperatureB(*ecu, UNIT_SYSTEM_METRIC), 0);

    // The same data bytes with just bit 0x01 set. The second answer must replace the first one's
    // support bits too, or the 50 °C and 20 kPa from above would still be returned.
    ASSERT_EQ(pid.fromPayload(ecu, {0x01, 0, 1, 0, 2, 0x5A, 0, 3, 0, 4, 0x28}), 11);
    EXPECT_EQ(pid.fuelTemperatureA(*ecu, UNIT_SYSTEM_METRIC), 0);
    // An unreported temperature is not converted: 0 and not 32 °F.
    EXPECT_EQ(pid.fuelTemperatureA(*ecu, UNIT_SYSTEM_IMPERIAL), 0);
    EXPECT_DOUBLE_EQ(pid.fuelRailPressureA(*ecu, UNIT_SYSTEM_IMPERIAL), 0.0);
}

// Four two-byte pressures in steps of 10 kPa, with support bits 0x01 to 0x08 in uid order.
TEST(InjectionPressureControlSystem, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    InjectionPressureControlSystem pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    const double max = 655350 * PSI;
    ExpectInfos(pid, *ecu,
                {{1100, "Commanded Injection Control Pressure A", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1101, "Injection Pressure A", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1102, "Commanded Injection Control Pressure B", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max},
                 {1103, "Injection Pressure B", true, UNIT_KPA, 0, 655350, UNIT_PSI, 0, max}});
    // In "B only" the byte 0x0C has bits 0x04 and 0x08 set, so bytes 5-6 and 7-8 are read: 0x0064
    // = 100 gives 1000 kPa, 0x0065 = 101 gives 1010 kPa.
    RunPressureCases<InjectionPressureControlSystem>({
        {"all four",
         {0x0F, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xFF, 0xFF},
         {{1100, "10", "1.5"}, {1101, "20", "2.9"}, {1102, "30", "4.4"}, {1103, "655350", "95050.5"}}},
        {"B only", {0x0C, 0, 0, 0, 0, 0x00, 0x64, 0x00, 0x65}, {{1102, "1000", "145.0"}, {1103, "1010", "146.5"}}},
    });
}

// Each sensor has one data byte but two support bits: 0x01 and 0x02 mark A and B in steps of 1
// kPa, 0x04 and 0x08 mark them in steps of 8 kPa. The described maximum is that of the wide range,
// 255 * 8 = 2040 kPa.
TEST(TurbochargerCompressorInletPressure, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    TurbochargerCompressorInletPressure pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(pid, *ecu,
                {{1110, "Sensor A", true, UNIT_KPA, 0, 2040, UNIT_INHG, 0, 602.4131963926801},
                 {1111, "Sensor B", true, UNIT_KPA, 0, 2040, UNIT_INHG, 0, 602.4131963926801}});
    // Where both bits of a sensor are set the wide scale is used: support byte 0x05 with 0xFF
    // gives 255 * 8 = 2040 and not 255. With 0x0C alone, 0x10 = 16 gives 128 kPa.
    RunPressureCases<TurbochargerCompressorInletPressure>({
        {"normal range", {0x03, 0x64, 0xC8}, {{1110, "100", "29.5"}, {1111, "200", "59.1"}}},
        {"wide range wins", {0x05, 0xFF, 0x00}, {{1110, "2040", "602.4"}}},
        {"wide range bits alone", {0x0C, 0x10, 0x20}, {{1110, "128", "37.8"}, {1111, "256", "75.6"}}},
        {"all four bits", {0x0F, 0x01, 0x02}, {{1110, "8", "2.4"}, {1111, "16", "4.7"}}},
    });
}

TEST(TurbochargerCompressorInletPressure, Getters)
{
    auto ecu = MakeEcu();
    Decoder<TurbochargerCompressorInletPressure> pid(*ecu);
    // Bit 0x02 selects sensor B in the normal range. The 0x64 of sensor A is present in the
    // payload but must not reach pressureA.
    ASSERT_EQ(pid.fromPayload(ecu, {0x02, 0x64, 0xC8}), 3);
    EXPECT_DOUBLE_EQ(pid.pressureA(*ecu, UNIT_SYSTEM_METRIC), 0.0);
    EXPECT_DOUBLE_EQ(pid.pressureB(*ecu, UNIT_SYSTEM_METRIC), 200.0);
    EXPECT_DOUBLE_EQ(pid.pressureB(*ecu, UNIT_SYSTEM_IMPERIAL), 200 * INHG);
}

TEST(BoostPressureControl, Descriptions)
{
    auto ecu = MakeEcu();
    BoostPressureControl pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The pressures count in steps of 1/32 kPa: 65535 / 32 = 2047.96875.
    const double max = 2047.96875;
    ExpectInfos(pid, *ecu,
                {{1120, "Commanded Boost Pressure A", true, UNIT_KPA, 0, max, UNIT_PSI, 0, 297.032677171875},
                 {1121, "Boost Pressure A", true, UNIT_KPA, 0, max, UNIT_PSI, 0, 297.032677171875},
                 TextInfo(1122, "Boost Pressure Control Status A"),
                 {1123, "Commanded Boost Pressure B", true, UNIT_KPA, 0, max, UNIT_PSI, 0, 297.032677171875},
                 {1124, "Boost Pressure B", true, UNIT_KPA, 0, max, UNIT_PSI, 0, 297.032677171875},
                 TextInfo(1125, "Boost Pressure Control Status B")});
}

// Both statuses share the last byte, though they come third and sixth in the values: bits 0-1 are
// status A, bits 2-3 status B.
TEST(BoostPressureControl, Values)
{
    // 0x0C80 = 3200, divided by 32 gives 100 kPa. The status byte 0x09 is binary 1001: A is 01,
    // open loop, and B is 10, closed loop. In the last row 0xFF gives 3 for both, so the upper
    // four bits must be masked off.
    RunPressureCases<BoostPressureControl>({
        {"all six",
         {0x3F, 0x0C, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x09},
         {{1120, "100.00", "14.50"},
          {1121, "2047.97", "297.03"},
          {1122, "Open loop", "Open loop"},
          {1123, "0.00", "0.00"},
          {1124, "0.03", "0.00"},
          {1125, "Closed loop", "Closed loop"}}},
        {"statuses only",
         {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0x09},
         {{1122, "Open loop", "Open loop"}, {1125, "Closed loop", "Closed loop"}}},
        {"status code 0", {0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, {{1122, "Not defined", "Not defined"}}},
        {"high bits of J ignored",
         {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
         {{1122, "Fault present", "Fault present"}, {1125, "Fault present", "Fault present"}}},
    });
}

TEST(BoostPressureControl, GettersAndStatusTexts)
{
    auto ecu = MakeEcu();
    Decoder<BoostPressureControl> pid(*ecu);
    // Support byte 0x1B lacks 0x04 and 0x20. The status byte 0x06 would give A = 2 and B = 1, so
    // the zeros expected below can come from the support bits alone.
    ASSERT_EQ(pid.fromPayload(ecu, {0x1B, 0x0C, 0x80, 0x00, 0x20, 0x00, 0x40, 0x00, 0x60, 0x06}), 10);
    EXPECT_DOUBLE_EQ(pid.commandedBoostPressureA(*ecu, UNIT_SYSTEM_METRIC), 100.0);
    EXPECT_DOUBLE_EQ(pid.commandedBoostPressureA(*ecu, UNIT_SYSTEM_IMPERIAL), 100 * PSI);
    EXPECT_DOUBLE_EQ(pid.boostPressureA(*ecu, UNIT_SYSTEM_METRIC), 1.0);
    EXPECT_EQ(pid.statusA(*ecu), 0); // bit 0x04 clear
    EXPECT_DOUBLE_EQ(pid.commandedBoostPressureB(*ecu, UNIT_SYSTEM_METRIC), 2.0);
    EXPECT_DOUBLE_EQ(pid.boostPressureB(*ecu, UNIT_SYSTEM_METRIC), 3.0);
    EXPECT_EQ(pid.statusB(*ecu), 0); // bit 0x20 clear
    EXPECT_EQ(BoostPressureControl::statusText(1), "Open loop");
    EXPECT_EQ(BoostPressureControl::statusText(2), "Closed loop");
    EXPECT_EQ(BoostPressureControl::statusText(3), "Fault present");
    // Code 0 has its own text, and it is also what the status getters give for an unreported
    // status.
    EXPECT_EQ(BoostPressureControl::statusText(0), "Not defined");
}

// The support bits run as for the boost pressures, but a position is one byte scaled by 100 / 255,
// and the status byte is byte 5.
TEST(VariableGeometryTurboControl, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    VariableGeometryTurboControl pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(
        pid, *ecu,
        {{1130, "Commanded Variable Geometry Turbo Position A", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
         {1131, "Variable Geometry Turbo Position A", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
         TextInfo(1132, "Variable Geometry Turbo Control Status A"),
         {1133, "Commanded Variable Geometry Turbo Position B", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
         {1134, "Variable Geometry Turbo Position B", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
         TextInfo(1135, "Variable Geometry Turbo Control Status B")});
    // 0x80 = 128 gives 12800 / 255 = 50.2 percent. The status byte 0x0E is binary 1110: A is 10,
    // closed loop, and B is 11, fault present.
    RunPressureCases<VariableGeometryTurboControl>({
        {"all six",
         {0x3F, 0xFF, 0x80, 0x00, 0x01, 0x0E},
         {{1130, "100.0", "100.0"},
          {1131, "50.2", "50.2"},
          {1132, "Closed loop", "Closed loop"},
          {1133, "0.0", "0.0"},
          {1134, "0.4", "0.4"},
          {1135, "Fault present", "Fault present"}}},
        {"statuses only",
         {0x24, 0, 0, 0, 0, 0x0E},
         {{1132, "Closed loop", "Closed loop"}, {1135, "Fault present", "Fault present"}}},
    });
}

TEST(VariableGeometryTurboControl, Getters)
{
    auto ecu = MakeEcu();
    Decoder<VariableGeometryTurboControl> pid(*ecu);
    // Support byte 0x3B lacks just 0x04. The status byte 0x0D holds 1 for A, which must read as 0,
    // and 3 for B, which must come through.
    ASSERT_EQ(pid.fromPayload(ecu, {0x3B, 0xFF, 0x80, 0x33, 0x66, 0x0D}), 6);
    EXPECT_DOUBLE_EQ(pid.commandedPositionA(*ecu), 100.0);
    EXPECT_DOUBLE_EQ(pid.positionA(*ecu), 12800.0 / 255.0);
    EXPECT_EQ(pid.statusA(*ecu), 0);
    EXPECT_DOUBLE_EQ(pid.commandedPositionB(*ecu), 20.0);
    EXPECT_DOUBLE_EQ(pid.positionB(*ecu), 40.0);
    EXPECT_EQ(pid.statusB(*ecu), 3);
    EXPECT_EQ(VariableGeometryTurboControl::statusText(pid.statusB(*ecu)), "Fault present");
}

// Four one-byte percentages and no status byte, so a payload has 5 bytes; support bits 0x01 to
// 0x08 follow the uid order.
TEST(WastegateControl, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    WastegateControl pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(pid, *ecu,
                {{1140, "Commanded Wastegate Position A", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
                 {1141, "Wastegate Position A", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
                 {1142, "Commanded Wastegate Position B", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100},
                 {1143, "Wastegate Position B", true, UNIT_PERCENT, 0, 100, UNIT_PERCENT, 0, 100}});
    // 0x0A has bits 0x02 and 0x08 set, so the two commanded positions are left out and bytes 2 and
    // 4 are read.
    RunPressureCases<WastegateControl>({
        {"A = 0A", {0x0A, 0x10, 0x80, 0x20, 0xFF}, {{1141, "50.2", "50.2"}, {1143, "100.0", "100.0"}}},
        {"all four",
         {0x0F, 0x00, 0x01, 0x33, 0xFF},
         {{1140, "0.0", "0.0"}, {1141, "0.4", "0.4"}, {1142, "20.0", "20.0"}, {1143, "100.0", "100.0"}}},
    });
    // A second object is needed because `pid` is the plain class, whose decoder the test cannot
    // call.
    Decoder<WastegateControl> decoder(*ecu);
    ASSERT_EQ(decoder.fromPayload(ecu, {0x0A, 0x10, 0x80, 0x20, 0xFF}), 5);
    // The payload holds 0x10 for this position, but its support bit is clear.
    EXPECT_DOUBLE_EQ(decoder.commandedPositionA(*ecu), 0.0);
    EXPECT_DOUBLE_EQ(decoder.positionA(*ecu), 12800.0 / 255.0);
    EXPECT_DOUBLE_EQ(decoder.commandedPositionB(*ecu), 0.0);
    EXPECT_DOUBLE_EQ(decoder.positionB(*ecu), 100.0);
}

// Two-byte pressures in steps of 0.01 kPa, so the top is 65535 * 0.01 = 655.35.
TEST(ExhaustPressure, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    ExhaustPressure pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(pid, *ecu,
                {{1150, "Sensor Bank 1", true, UNIT_KPA, 0, 655.35, UNIT_PSI, 0, 95.050456695},
                 {1151, "Sensor Bank 2", true, UNIT_KPA, 0, 655.35, UNIT_PSI, 0, 95.050456695}});
    // 0x2710 = 10000 gives 100.00 kPa. Psi is shown with three decimals here: one step of 0.01 kPa
    // is 0.00145 psi and shows as 0.001.
    RunPressureCases<ExhaustPressure>({
        {"both banks", {0x03, 0x27, 0x10, 0xFF, 0xFF}, {{1150, "100.00", "14.504"}, {1151, "655.35", "95.050"}}},
        {"bank 2", {0x02, 0x27, 0x10, 0x00, 0x01}, {{1151, "0.01", "0.001"}}},
    });
    Decoder<ExhaustPressure> decoder(*ecu);
    // Bank 2 carries 0xFFFF with its bit clear, so full scale would show up below if the bit were
    // not honoured.
    ASSERT_EQ(decoder.fromPayload(ecu, {0x01, 0x27, 0x10, 0xFF, 0xFF}), 5);
    EXPECT_DOUBLE_EQ(decoder.pressureBank1(*ecu, UNIT_SYSTEM_IMPERIAL), 100 * PSI);
    EXPECT_DOUBLE_EQ(decoder.pressureBank2(*ecu, UNIT_SYSTEM_METRIC), 0.0);
}

// Two-byte speeds in steps of 10 rpm, the same in both unit systems: 0x2EE0 = 12000 gives 120000.
TEST(TurbochargerRpm, DescriptionsAndValues)
{
    auto ecu = MakeEcu();
    TurbochargerRpm pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(pid, *ecu,
                {{1160, "Turbo A", true, UNIT_RPM, 0, 655350, UNIT_RPM, 0, 655350},
                 {1161, "Turbo B", true, UNIT_RPM, 0, 655350, UNIT_RPM, 0, 655350}});
    RunPressureCases<TurbochargerRpm>({
        {"both", {0x03, 0x2E, 0xE0, 0xFF, 0xFF}, {{1160, "120000", "120000"}, {1161, "655350", "655350"}}},
    });
    Decoder<TurbochargerRpm> decoder(*ecu);
    // Turbo A's bytes are filled but its bit is clear; turbo B's raw 1 is 10 rpm.
    ASSERT_EQ(decoder.fromPayload(ecu, {0x02, 0x2E, 0xE0, 0x00, 0x01}), 5);
    EXPECT_EQ(decoder.rpmA(*ecu), 0u);
    EXPECT_EQ(decoder.rpmB(*ecu), 10u);
    const auto values = decoder.values(*ecu, UNIT_SYSTEM_METRIC);
    // Must be an ASSERT, since values[0] is read next.
    ASSERT_EQ(values.size(), 1u);
    // Pins the number type of the value as unsigned int, which its text does not reveal.
    EXPECT_NE(std::dynamic_pointer_cast<ConcreateNumericSensorValue<unsigned int>>(values[0]), nullptr);
}

} // namespace
