// Engine percent torque data (0x64), diesel particulate filter pressures
// (0x7A, 0x7B) and engine run time (0x7F).

#include "obd/powertrain/dieselparticulatefilterbank1.h"
#include "obd/powertrain/dieselparticulatefilterbank2.h"
#include "obd/powertrain/engineruntime2.h"
#include "obd/powertrain/enginetorquedata.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

// Used to check the imperial getter: a delta of -1 kPa must come back as -0.1450377 psi.
constexpr double PSI_PER_KPA_TORQUE = 0.1450377;

// The payload is five plain bytes, one per point, each read as its value minus 125 percent. No
// leading byte says which points are supported, so a decoded answer always shows all five.
TEST(EngineTorqueData, FivePointsWithoutSupportByte)
{
    auto ecu = MakeEcu();
    Decoder<EngineTorqueData> pid(*ecu);
    EXPECT_EQ(pid.pid(), 0x64);
    EXPECT_EQ(pid.description(), "Engine Percent Torque Data");
    std::vector<ExpectedInfo> infos;
    // The uids start at 1000 because 0x64 is 100. The limits follow from the byte's range: 0 - 125
    // = -125 and 255 - 125 = 130.
    for (int i = 0; i < 5; ++i)
        infos.push_back(
            {1000 + i, "Point " + std::to_string(i + 1), true, UNIT_PERCENT, -125, 130, UNIT_PERCENT, -125, 130});
    ExpectInfos(pid, *ecu, infos);

    // Before any answer: no value at all.
    ExpectValues(pid, *ecu, {}, "no answer");

    // One byte short of the five points, so the whole answer is refused.
    EXPECT_EQ(pid.fromPayload(ecu, {0x7D, 0x7D, 0x7D, 0x7D}), -1);
    // The sixth byte is left unread, hence the result 5. The others cover both ends and the zero
    // point: 0x7D is 125 and gives 0, 0xC8 is 200 and gives 75.
    EXPECT_EQ(pid.fromPayload(ecu, {0x00, 0x7D, 0x7E, 0xC8, 0xFF, 0x01}), 5);
    ExpectValues(pid, *ecu,
                 {{1000, "-125.0", "-125.0"},
                  {1001, "0.0", "0.0"},
                  {1002, "1.0", "1.0"},
                  {1003, "75.0", "75.0"},
                  {1004, "130.0", "130.0"}},
                 "decoded");
    EXPECT_DOUBLE_EQ(pid.torque(*ecu, 4), 130.0);
    // Index 5 is past the last point and gives 0.0, which is also a possible reading.
    EXPECT_DOUBLE_EQ(pid.torque(*ecu, 5), 0.0);
    EXPECT_DOUBLE_EQ(pid.torquePoint1(*ecu), -125.0);
    EXPECT_DOUBLE_EQ(pid.torquePoint2(*ecu), 0.0);
    EXPECT_DOUBLE_EQ(pid.torquePoint3(*ecu), 1.0);
    EXPECT_DOUBLE_EQ(pid.torquePoint4(*ecu), 75.0);
    EXPECT_DOUBLE_EQ(pid.torquePoint5(*ecu), 130.0);
    // An ECU that has not answered gives 0.0, not the -125 that a zero byte would decode to.
    EXPECT_DOUBLE_EQ(pid.torquePoint1(*MakeEcu(0x7E9)), 0.0);
}

TEST(DieselParticulateFilter, DescriptionsOfBothBanks)
{
    auto ecu = MakeEcu();
    DieselParticulateFilterBank1 bank1(*ecu, OBD_MODE_CURRENT_DATA, 0);
    DieselParticulateFilterBank2 bank2(*ecu, OBD_MODE_CURRENT_DATA, 0);
    for (auto* pid : std::initializer_list<PowertrainParameter*>{&bank1, &bank2}) {
        // 0x7A is 122, so bank 1 starts at uid 1220 and bank 2 at 1230. The limits are 16-bit
        // values in hundredths of a kPa: signed for the delta (-32768 gives -327.68), unsigned for
        // inlet and outlet (65535 gives 655.35).
        const int base = pid->pid() * 10;
        ExpectInfos(
            *pid, *ecu,
            {{base, "Delta Pressure", true, UNIT_KPA, -327.68, 327.67, UNIT_PSI, -47.525953535999996, 47.524503159},
             {base + 1, "Inlet Pressure", true, UNIT_KPA, 0, 655.35, UNIT_PSI, 0, 95.050456695},
             {base + 2, "Outlet Pressure", true, UNIT_KPA, 0, 655.35, UNIT_PSI, 0, 95.050456695}});
    }
}

TEST(DieselParticulateFilter, Values)
{
    struct Case {
        const char* name;
        Bytes payload;
        std::vector<ExpectedValue> bank1;
    };
    // The first byte flags the pressures present: bit 0 delta, bit 1 inlet, bit 2 outlet. Three
    // 16-bit values follow, high byte first. In "inlet only" the delta bytes 7F FF are ignored as
    // bit 0 is clear, and 0x2710 is 10000, or 100.00 kPa.
    const Case cases[] = {
        {"all three",
         {0x07, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00},
         {{1220, "-327.68", "-47.526"}, {1221, "655.35", "95.050"}, {1222, "0.00", "0.000"}}},
        {"signed delta", {0x01, 0xFF, 0xFF, 0, 0, 0, 0}, {{1220, "-0.01", "-0.001"}}},
        {"largest delta", {0x01, 0x7F, 0xFF, 0, 0, 0, 0}, {{1220, "327.67", "47.525"}}},
        {"inlet only", {0x02, 0x7F, 0xFF, 0x27, 0x10, 0, 0}, {{1221, "100.00", "14.504"}}},
    };
    for (const Case& c : cases) {
        auto ecu = MakeEcu();
        Decoder<DieselParticulateFilterBank1> bank1(*ecu);
        Decoder<DieselParticulateFilterBank2> bank2(*ecu);
        // The length is 7 (one flag byte and three pairs) however many pressures are flagged.
        ASSERT_EQ(bank1.fromPayload(ecu, c.payload), 7) << c.name;
        // Both banks are decoded into the same ECU before either is checked, so a bank that
        // overwrote the other's values would show up.
        ASSERT_EQ(bank2.fromPayload(ecu, c.payload), 7) << c.name;
        ExpectValues(bank1, *ecu, c.bank1, c.name);
        // Bank 2 must show the same readings under uids ten higher, for example 1230 for 1220, so
        // its expectations are derived from bank 1's.
        std::vector<ExpectedValue> bank2Values = c.bank1;
        for (ExpectedValue& value : bank2Values)
            value.uid += 10;
        ExpectValues(bank2, *ecu, bank2Values, c.name);
    }
}

TEST(DieselParticulateFilter, Getters)
{
    auto ecu = MakeEcu();
    Decoder<DieselParticulateFilterBank1> pid(*ecu);
    // Flags 0x05 mark delta and outlet. 0xFF9C is -100 as a signed value, so -1.0 kPa; the inlet
    // bytes FF FF are not flagged, and its getter gives 0.0 instead of 655.35.
    ASSERT_EQ(pid.fromPayload(ecu, {0x05, 0xFF, 0x9C, 0xFF, 0xFF, 0x27, 0x10}), 7);
    EXPECT_DOUBLE_EQ(pid.deltaPressure(*ecu, UNIT_SYSTEM_METRIC), -1.0);
    EXPECT_DOUBLE_EQ(pid.deltaPressure(*ecu, UNIT_SYSTEM_IMPERIAL), -PSI_PER_KPA_TORQUE);
    EXPECT_DOUBLE_EQ(pid.inletPressure(*ecu, UNIT_SYSTEM_METRIC), 0.0);
    EXPECT_DOUBLE_EQ(pid.outletPressure(*ecu, UNIT_SYSTEM_METRIC), 100.0);
}

TEST(EngineRuntime2, CountersAsText)
{
    auto ecu = MakeEcu();
    Decoder<EngineRuntime2> pid(*ecu);
    const auto infos = pid.sensorInfo(*ecu);
    const char* captions[] = {"Total Engine Run Time", "Total Idle Run Time", "Total Run Time With PTO Active"};
    // The loop reads three entries, so a wrong count has to end the test here.
    ASSERT_EQ(infos.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(infos[i]->uid(), 1270 + i);
        EXPECT_EQ(infos[i]->description(), captions[i]);
        // The counters are shown as text but still carry a unit, seconds in both systems.
        EXPECT_FALSE(infos[i]->isNumeric());
        EXPECT_EQ(infos[i]->unit(UNIT_SYSTEM_METRIC), UNIT_SECOND);
        EXPECT_EQ(infos[i]->unit(UNIT_SYSTEM_IMPERIAL), UNIT_SECOND);
    }

    struct Case {
        const char* name;
        Bytes payload;
        std::vector<ExpectedValue> values;
    };
    // A flag byte, then three 32-bit counters, high byte first: 0x0E10 is 3600. The large values
    // guard against signed arithmetic: 0x80000000 must read 2147483648, not a negative number.
    // Counters that are not flagged show nothing, even when their bytes are FF.
    const Case cases[] = {
        {"total", {0x01, 0x00, 0x00, 0x0E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}, {{1270, "3600", "3600"}}},
        {"largest counter",
         {0x02, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {{1271, "4294967295", "4294967295"}}},
        {"total and PTO",
         {0x05, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00},
         {{1270, "1", "1"}, {1272, "2147483648", "2147483648"}}},
    };
    for (const Case& c : cases) {
        auto one = MakeEcu();
        Decoder<EngineRuntime2> decoder(*one);
        // 13 is one flag byte plus three counters of four bytes.
        ASSERT_EQ(decoder.fromPayload(one, c.payload), 13) << c.name;
        ExpectValues(decoder, *one, c.values, c.name);
    }

    // Flags 0x06 leave out the total, so its getter gives 0 although its bytes hold 1.
    ASSERT_EQ(pid.fromPayload(ecu, {0x06, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}), 13);
    EXPECT_EQ(pid.totalRunTime(*ecu), 0u);
    EXPECT_EQ(pid.totalIdleRunTime(*ecu), 2u);
    EXPECT_EQ(pid.totalPtoRunTime(*ecu), 3u);
}

} // namespace
