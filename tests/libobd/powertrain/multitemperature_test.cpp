// Temperature PIDs with a support byte (0x67, 0x68, 0x6B, 0x75 to 0x79, 0x7C).

#include "obd/powertrain/chargeaircoolertemperature.h"
#include "obd/powertrain/dieselparticulatefiltertemperature.h"
#include "obd/powertrain/enginecoolanttemperature2.h"
#include "obd/powertrain/exhaustgasrecirculationtemperature.h"
#include "obd/powertrain/exhaustgastemperaturebank1.h"
#include "obd/powertrain/exhaustgastemperaturebank2.h"
#include "obd/powertrain/intakeairtemperature2.h"
#include "obd/powertrain/turbochargeratemperature.h"
#include "obd/powertrain/turbochargerbtemperature.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

// 6513.5 is the two-byte maximum, 65535 / 10 - 40; in Fahrenheit that is 11756.3.
const double WIDE_F = 6513.5 * 1.8 + 32;

ExpectedInfo Narrow(int uid, const std::string& caption)
{
    return {uid, caption, true, UNIT_CELSIUS, -40, 215, UNIT_FAHRENHEIT, -40, 419};
}

ExpectedInfo Wide(int uid, const std::string& caption)
{
    return {uid, caption, true, UNIT_CELSIUS, -40, 6513.5, UNIT_FAHRENHEIT, -40, WIDE_F};
}

// One payload, support byte first, with the values it must yield as uid, metric text and imperial
// text. Sub-values whose support bit is clear are left out of the list.
struct TemperatureCase {
    const char* name;
    Bytes payload;
    std::vector<ExpectedValue> values;
};

// Each case gets a new ECU and PID object, so nothing decoded in one case can show up in the next.
// A refused payload ends the helper at once and skips its remaining cases, while the caller
// carries on. The number of bytes used is only checked for not being negative.
template <typename Pid>
void RunTemperatureCases(const std::vector<TemperatureCase>& cases)
{
    for (const TemperatureCase& c : cases) {
        auto ecu = MakeEcu();
        Decoder<Pid> pid(*ecu);
        ASSERT_GE(pid.fromPayload(ecu, c.payload), 0) << c.name;
        ExpectValues(pid, *ecu, c.values, c.name);
    }
}

TEST(EngineCoolantTemperature2, DescriptionsValuesAndGetters)
{
    auto ecu = MakeEcu();
    Decoder<EngineCoolantTemperature2> pid(*ecu);
    ExpectInfos(pid, *ecu, {Narrow(1030, "Sensor 1"), Narrow(1031, "Sensor 2")});
    RunTemperatureCases<EngineCoolantTemperature2>({
        {"both", {0x03, 0x5A, 0x00}, {{1030, "50", "122"}, {1031, "-40", "-40"}}},
        {"sensor 2", {0x02, 0x5A, 0xFF}, {{1031, "215", "419"}}},
        // 1 °C is 33.8 °F and -1 °C 30.2 °F: truncated toward zero.
        {"truncation", {0x03, 0x29, 0x27}, {{1030, "1", "33"}, {1031, "-1", "30"}}},
    });
    // Only bit 0 is set, so the second getter returns 0 although its byte 0x5A would mean 50 °C. A
    // getter alone cannot tell this from a real 0 °C; `values` can, as it lists just the first
    // sensor.
    ASSERT_EQ(pid.fromPayload(ecu, {0x01, 0x5A, 0x5A}), 3);
    EXPECT_EQ(pid.temperatureSensor1(*ecu, UNIT_SYSTEM_IMPERIAL), 122);
    EXPECT_EQ(pid.temperatureSensor2(*ecu, UNIT_SYSTEM_METRIC), 0);
    const auto values = pid.values(*ecu, UNIT_SYSTEM_METRIC);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<ConcreateNumericSensorValue<int>>(values[0]), nullptr);
}

TEST(IntakeAirTemperature2, DescriptionsValuesAndGetters)
{
    auto ecu = MakeEcu();
    Decoder<IntakeAirTemperature2> pid(*ecu);
    ExpectInfos(pid, *ecu,
                {Narrow(1040, "Bank 1 - Sensor 1"), Narrow(1041, "Bank 1 - Sensor 2"),
                 Narrow(1042, "Bank 1 - Sensor 3"), Narrow(1043, "Bank 2 - Sensor 1"),
                 Narrow(1044, "Bank 2 - Sensor 2"), Narrow(1045, "Bank 2 - Sensor 3")});
    // Bits 0 to 5 go with bytes 1 to 6 in order. Byte 0x2A is 42 - 40 = 2 °C, and 35.6 °F is cut
    // to 35.
    RunTemperatureCases<IntakeAirTemperature2>({
        {"all six",
         {0x3F, 0x28, 0x29, 0x2A, 0x50, 0x00, 0xFF},
         {{1040, "0", "32"},
          {1041, "1", "33"},
          {1042, "2", "35"},
          {1043, "40", "104"},
          {1044, "-40", "-40"},
          {1045, "215", "419"}}},
        {"bank 2 sensor 3", {0x20, 0, 0, 0, 0, 0, 0x3C}, {{1045, "20", "68"}}},
    });
    ASSERT_EQ(pid.fromPayload(ecu, {0x3F, 0x28, 0x29, 0x2A, 0x50, 0x00, 0xFF}), 7);
    EXPECT_EQ(pid.temperatureBank1Sensor1(*ecu, UNIT_SYSTEM_METRIC), 0);
    EXPECT_EQ(pid.temperatureBank1Sensor2(*ecu, UNIT_SYSTEM_METRIC), 1);
    EXPECT_EQ(pid.temperatureBank1Sensor3(*ecu, UNIT_SYSTEM_METRIC), 2);
    EXPECT_EQ(pid.temperatureBank2Sensor1(*ecu, UNIT_SYSTEM_IMPERIAL), 104);
    EXPECT_EQ(pid.temperatureBank2Sensor2(*ecu, UNIT_SYSTEM_METRIC), -40);
    EXPECT_EQ(pid.temperatureBank2Sensor3(*ecu, UNIT_SYSTEM_METRIC), 215);
}

TEST(ExhaustGasRecirculationTemperature, StandardAndWideRange)
{
    auto ecu = MakeEcu();
    ExhaustGasRecirculationTemperature pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    const char* captions[] = {"Bank 1 - Sensor 1", "Bank 1 - Sensor 2", "Bank 2 - Sensor 1", "Bank 2 - Sensor 2"};
    std::vector<ExpectedInfo> infos;
    for (int i = 0; i < 4; ++i)
        infos.push_back({1070 + i, captions[i], true, UNIT_CELSIUS, -40, 980, UNIT_FAHRENHEIT, -40, 1796});
    ExpectInfos(pid, *ecu, infos);
    // Bits 0 to 3 select the standard scale (raw - 40) and bits 4 to 7 the wide one (raw * 4 - 40)
    // for the same four bytes. 0x5A is 50 °C or 320 °C accordingly, and the wide bit wins if both
    // are set. In the mixed case 0x24 sets bit 5, so sensor 2 is 10 * 4 - 40 = 0, and bit 2, so
    // sensor 3 is 44 - 40 = 4.
    RunTemperatureCases<ExhaustGasRecirculationTemperature>({
        {"standard", {0x01, 0x5A, 0, 0, 0}, {{1070, "50", "122"}}},
        {"both bits: wide wins", {0x11, 0x5A, 0, 0, 0}, {{1070, "320", "608"}}},
        {"wide bit alone", {0x10, 0x5A, 0, 0, 0}, {{1070, "320", "608"}}},
        {"wide maximum", {0x80, 0, 0, 0, 0xFF}, {{1073, "980", "1796"}}},
        {"mixed", {0x24, 0, 0x0A, 0x2C, 0}, {{1071, "0", "32"}, {1072, "4", "39"}}},
    });
    Decoder<ExhaustGasRecirculationTemperature> decoder(*ecu);
    // All four are on the wide scale, so neighbouring raw values lie 4 °C apart: 0x0B is 11 * 4 -
    // 40 = 4.
    ASSERT_EQ(decoder.fromPayload(ecu, {0xF0, 0x0A, 0x0B, 0x0C, 0x0D}), 5);
    EXPECT_EQ(decoder.temperatureBank1Sensor1(*ecu, UNIT_SYSTEM_METRIC), 0);
    EXPECT_EQ(decoder.temperatureBank1Sensor2(*ecu, UNIT_SYSTEM_METRIC), 4);
    EXPECT_EQ(decoder.temperatureBank2Sensor1(*ecu, UNIT_SYSTEM_METRIC), 8);
    EXPECT_EQ(decoder.temperatureBank2Sensor2(*ecu, UNIT_SYSTEM_IMPERIAL), 53); // 12 °C = 53.6 °F, truncated
}

// Bytes 1 and 2 are one-byte compressor temperatures; bytes 3-4 and 5-6 are turbine temperatures
// in tenths, high byte first. 0x0195 is 405, cut to 40, minus 40 = 0. The largest raw value 65535
// becomes 6553 - 40 = 6513, and 11755.4 °F is cut to 11755, so the reading stays just below the
// described maximum of 6513.5.
TEST(TurbochargerTemperature, CompressorAndTurbineTemperatures)
{
    auto ecu = MakeEcu();
    TurbochargerATemperature a(*ecu, OBD_MODE_CURRENT_DATA, 0);
    TurbochargerBTemperature b(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(a, *ecu,
                {Narrow(1170, "Compressor Inlet Temperature"), Narrow(1171, "Compressor Outlet Temperature"),
                 Wide(1172, "Turbine Inlet Temperature"), Wide(1173, "Turbine Outlet Temperature")});
    ExpectInfos(b, *ecu,
                {Narrow(1180, "Compressor Inlet Temperature"), Narrow(1181, "Compressor Outlet Temperature"),
                 Wide(1182, "Turbine Inlet Temperature"), Wide(1183, "Turbine Outlet Temperature")});

    // The turbine temperatures keep whole degrees: the tenth is dropped
    // before the offset (raw 5 is -40, not -39.5).
    RunTemperatureCases<TurbochargerATemperature>({
        {"all four",
         {0x0F, 0x00, 0x5A, 0x00, 0x05, 0x01, 0x95},
         {{1170, "-40", "-40"}, {1171, "50", "122"}, {1172, "-40", "-40"}, {1173, "0", "32"}}},
        {"turbine maximum", {0x04, 0, 0, 0xFF, 0xFF, 0, 0}, {{1172, "6513", "11755"}}},
    });
    // The same payload as for turbocharger A must give the same readings under uids ten higher:
    // 1180 is PID 0x76, or 118, times ten.
    RunTemperatureCases<TurbochargerBTemperature>({
        {"all four",
         {0x0F, 0x00, 0x5A, 0x00, 0x05, 0x01, 0x95},
         {{1180, "-40", "-40"}, {1181, "50", "122"}, {1182, "-40", "-40"}, {1183, "0", "32"}}},
    });

    Decoder<TurbochargerATemperature> decoder(*ecu);
    // Bit 0 is clear, so the compressor inlet reads 0, not the -40 its byte would give.
    ASSERT_EQ(decoder.fromPayload(ecu, {0x0E, 0x00, 0x5A, 0x17, 0x70, 0x0F, 0xA0}), 7);
    EXPECT_EQ(decoder.compressorInletTemperature(*ecu, UNIT_SYSTEM_METRIC), 0);
    EXPECT_EQ(decoder.compressorOutletTemperature(*ecu, UNIT_SYSTEM_METRIC), 50);
    EXPECT_EQ(decoder.turbineInletTemperature(*ecu, UNIT_SYSTEM_METRIC), 560);    // 6000 / 10 - 40
    EXPECT_EQ(decoder.turbineOutletTemperature(*ecu, UNIT_SYSTEM_IMPERIAL), 680); // 360 °C
}

TEST(ChargeAirCoolerTemperature, DescriptionsValuesAndGetters)
{
    auto ecu = MakeEcu();
    Decoder<ChargeAirCoolerTemperature> pid(*ecu);
    ExpectInfos(pid, *ecu,
                {Narrow(1190, "Bank 1 - Sensor 1"), Narrow(1191, "Bank 1 - Sensor 2"),
                 Narrow(1192, "Bank 2 - Sensor 1"), Narrow(1193, "Bank 2 - Sensor 2")});
    RunTemperatureCases<ChargeAirCoolerTemperature>({
        {"all four",
         {0x0F, 0x28, 0x3C, 0x50, 0x64},
         {{1190, "0", "32"}, {1191, "20", "68"}, {1192, "40", "104"}, {1193, "60", "140"}}},
        {"high bits ignored", {0xF0, 0x28, 0x3C, 0x50, 0x64}, {}},
    });
    // 0x09 sets bits 0 and 3: the two middle getters return 0 though their bytes would mean 20 and
    // 40 °C.
    ASSERT_EQ(pid.fromPayload(ecu, {0x09, 0x28, 0x3C, 0x50, 0x64}), 5);
    EXPECT_EQ(pid.temperatureBank1Sensor1(*ecu, UNIT_SYSTEM_IMPERIAL), 32);
    EXPECT_EQ(pid.temperatureBank1Sensor2(*ecu, UNIT_SYSTEM_METRIC), 0);
    EXPECT_EQ(pid.temperatureBank2Sensor1(*ecu, UNIT_SYSTEM_METRIC), 0);
    EXPECT_EQ(pid.temperatureBank2Sensor2(*ecu, UNIT_SYSTEM_METRIC), 60);
}

// Unlike the turbine temperatures, these keep the tenth: 0x1234 is 4660, so 466.0 - 40 = 426.0 °C.
// Texts are rounded to one decimal and not truncated, as 0x0191 shows: 0.1 °C is 32.18 °F, printed
// as 32.2.
TEST(ExhaustGasTemperature, BothBanksInTenthsOfADegree)
{
    auto ecu = MakeEcu();
    ExhaustGasTemperatureBank1 bank1(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExhaustGasTemperatureBank2 bank2(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(bank1, *ecu,
                {Wide(1200, "Sensor 1"), Wide(1201, "Sensor 2"), Wide(1202, "Sensor 3"), Wide(1203, "Sensor 4")});
    ExpectInfos(bank2, *ecu,
                {Wide(1210, "Sensor 1"), Wide(1211, "Sensor 2"), Wide(1212, "Sensor 3"), Wide(1213, "Sensor 4")});
    RunTemperatureCases<ExhaustGasTemperatureBank1>({
        {"sensor 1", {0x01, 0x12, 0x34, 0, 0, 0, 0, 0, 0}, {{1200, "426.0", "798.8"}}},
        {"all four",
         {0x0F, 0x00, 0x00, 0x00, 0x05, 0x01, 0x91, 0xFF, 0xFF},
         {{1200, "-40.0", "-40.0"}, {1201, "-39.5", "-39.1"}, {1202, "0.1", "32.2"}, {1203, "6513.5", "11756.3"}}},
    });
    RunTemperatureCases<ExhaustGasTemperatureBank2>({
        {"sensor 1", {0x01, 0x12, 0x34, 0, 0, 0, 0, 0, 0}, {{1210, "426.0", "798.8"}}},
    });
    Decoder<ExhaustGasTemperatureBank2> decoder(*ecu);
    // Bit 0 is clear, so sensor 1 reads 0.0 in spite of 0x1234. Sensor 2 is a real zero, 400 / 10
    // - 40.
    ASSERT_EQ(decoder.fromPayload(ecu, {0x0E, 0x12, 0x34, 0x01, 0x90, 0x02, 0x58, 0x03, 0x20}), 9);
    EXPECT_DOUBLE_EQ(decoder.temperatureSensor1(*ecu, UNIT_SYSTEM_METRIC), 0.0);
    EXPECT_DOUBLE_EQ(decoder.temperatureSensor2(*ecu, UNIT_SYSTEM_METRIC), 0.0);
    EXPECT_DOUBLE_EQ(decoder.temperatureSensor3(*ecu, UNIT_SYSTEM_IMPERIAL), 20 * 1.8 + 32);
    EXPECT_NEAR(decoder.temperatureSensor4(*ecu, UNIT_SYSTEM_METRIC), 40.0, 1e-9);
}

TEST(DieselParticulateFilterTemperature, DescriptionsValuesAndGetters)
{
    auto ecu = MakeEcu();
    Decoder<DieselParticulateFilterTemperature> pid(*ecu);
    ExpectInfos(pid, *ecu,
                {Wide(1240, "Inlet Temperature Bank 1"), Wide(1241, "Outlet Temperature Bank 1"),
                 Wide(1242, "Inlet Temperature Bank 2"), Wide(1243, "Outlet Temperature Bank 2")});
    // 0x05 sets bits 0 and 2, the inlets of both banks. The 0xFF bytes between them belong to an
    // unset bit and must not shift the second inlet: 0x0190 is still read from bytes 5 and 6.
    RunTemperatureCases<DieselParticulateFilterTemperature>({
        {"A = 05", {0x05, 0x12, 0x34, 0xFF, 0xFF, 0x01, 0x90, 0, 0}, {{1240, "426.0", "798.8"}, {1242, "0.0", "32.0"}}},
    });
    ASSERT_EQ(pid.fromPayload(ecu, {0x0F, 0x12, 0x34, 0x01, 0x90, 0x02, 0x58, 0x03, 0x20}), 9);
    EXPECT_DOUBLE_EQ(pid.inletTemperatureBank1(*ecu, UNIT_SYSTEM_IMPERIAL), 426.0 * 1.8 + 32);
    // 0x0190, 0x0258 and 0x0320 are 400, 600 and 800 tenths, which the offset turns into 0, 20 and
    // 40 °C; the tolerance allows for floating-point error.
    EXPECT_NEAR(pid.outletTemperatureBank1(*ecu, UNIT_SYSTEM_METRIC), 0.0, 1e-9);
    EXPECT_NEAR(pid.inletTemperatureBank2(*ecu, UNIT_SYSTEM_METRIC), 20.0, 1e-9);
    EXPECT_NEAR(pid.outletTemperatureBank2(*ecu, UNIT_SYSTEM_METRIC), 40.0, 1e-9);
}

} // namespace
