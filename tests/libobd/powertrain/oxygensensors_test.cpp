// Narrow-band and wide-range oxygen sensors, the sensor locations and the
// full-scale values that scale them.
#include <gtest/gtest.h>

#include "pidtesthelpers.h"

#include "obd/powertrain/oxygensensor1bank1.h"
#include "obd/powertrain/oxygensensor1bank2.h"
#include "obd/powertrain/oxygensensor1erc.h"
#include "obd/powertrain/oxygensensor2bank1.h"
#include "obd/powertrain/oxygensensor2bank2.h"
#include "obd/powertrain/oxygensensor2erc.h"
#include "obd/powertrain/oxygensensor3bank1.h"
#include "obd/powertrain/oxygensensor3bank2.h"
#include "obd/powertrain/oxygensensor3erc.h"
#include "obd/powertrain/oxygensensor4bank1.h"
#include "obd/powertrain/oxygensensor4bank2.h"
#include "obd/powertrain/oxygensensor4erc.h"
#include "obd/powertrain/oxygensensor5erc.h"
#include "obd/powertrain/oxygensensor6erc.h"
#include "obd/powertrain/oxygensensor7erc.h"
#include "obd/powertrain/oxygensensor8erc.h"
#include "obd/powertrain/oxygensensorervsensor1.h"
#include "obd/powertrain/oxygensensorervsensor2.h"
#include "obd/powertrain/oxygensensorervsensor3.h"
#include "obd/powertrain/oxygensensorervsensor4.h"
#include "obd/powertrain/oxygensensorervsensor5.h"
#include "obd/powertrain/oxygensensorervsensor6.h"
#include "obd/powertrain/oxygensensorervsensor7.h"
#include "obd/powertrain/oxygensensorervsensor8.h"
#include "obd/powertrain/oxygensensorspresent13.h"
#include "obd/powertrain/oxygensensorspresent1d.h"
#include "obd/powertrain/testequipmentconfiguration1.h"
#include "obd/powertrain/testequipmentconfiguration2.h"

using namespace obd;
using namespace obd::test;

namespace {

// Expected texts for one sensor PID under the two layouts. The bank and sensor follow from the
// PID's place n, 0 to 7, in its group of eight: n / 4 and n % 4 with two banks, n / 2 and n % 2
// with four, each plus one. For 0x1A n is 6, giving bank 2 sensor 3 or bank 4 sensor 1.
struct Caption {
    MakePid make;
    uint8_t pid;
    const char* twoBanks;
    const char* fourBanks;
};

// The narrow-band class names match the two-bank layout only: OxygenSensor3Bank1 is bank 2 sensor
// 1 on an ECU with four banks. The rows carry their own PID, so their order does not matter.
const Caption CAPTIONS[] = {
    {Make<OxygenSensor1Bank1>(), 0x14, "Bank 1 - Sensor 1 (O2S)", "Bank 1 - Sensor 1 (O2S)"},
    {Make<OxygenSensor2Bank1>(), 0x15, "Bank 1 - Sensor 2 (O2S)", "Bank 1 - Sensor 2 (O2S)"},
    {Make<OxygenSensor3Bank1>(), 0x16, "Bank 1 - Sensor 3 (O2S)", "Bank 2 - Sensor 1 (O2S)"},
    {Make<OxygenSensor4Bank1>(), 0x17, "Bank 1 - Sensor 4 (O2S)", "Bank 2 - Sensor 2 (O2S)"},
    {Make<OxygenSensor1Bank2>(), 0x18, "Bank 2 - Sensor 1 (O2S)", "Bank 3 - Sensor 1 (O2S)"},
    {Make<OxygenSensor2Bank2>(), 0x19, "Bank 2 - Sensor 2 (O2S)", "Bank 3 - Sensor 2 (O2S)"},
    {Make<OxygenSensor3Bank2>(), 0x1A, "Bank 2 - Sensor 3 (O2S)", "Bank 4 - Sensor 1 (O2S)"},
    {Make<OxygenSensor4Bank2>(), 0x1B, "Bank 2 - Sensor 4 (O2S)", "Bank 4 - Sensor 2 (O2S)"},
    {Make<OxygenSensorErvSensor1>(), 0x24, "Bank 1 - Sensor 1 (wide range O2S)", "Bank 1 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensorErvSensor2>(), 0x25, "Bank 1 - Sensor 2 (wide range O2S)", "Bank 1 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensorErvSensor3>(), 0x26, "Bank 1 - Sensor 3 (wide range O2S)", "Bank 2 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensorErvSensor4>(), 0x27, "Bank 1 - Sensor 4 (wide range O2S)", "Bank 2 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensorErvSensor5>(), 0x28, "Bank 2 - Sensor 1 (wide range O2S)", "Bank 3 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensorErvSensor6>(), 0x29, "Bank 2 - Sensor 2 (wide range O2S)", "Bank 3 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensorErvSensor7>(), 0x2A, "Bank 2 - Sensor 3 (wide range O2S)", "Bank 4 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensorErvSensor8>(), 0x2B, "Bank 2 - Sensor 4 (wide range O2S)", "Bank 4 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensor1Erc>(), 0x34, "Bank 1 - Sensor 1 (wide range O2S)", "Bank 1 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensor2Erc>(), 0x35, "Bank 1 - Sensor 2 (wide range O2S)", "Bank 1 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensor3Erc>(), 0x36, "Bank 1 - Sensor 3 (wide range O2S)", "Bank 2 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensor4Erc>(), 0x37, "Bank 1 - Sensor 4 (wide range O2S)", "Bank 2 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensor5Erc>(), 0x38, "Bank 2 - Sensor 1 (wide range O2S)", "Bank 3 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensor6Erc>(), 0x39, "Bank 2 - Sensor 2 (wide range O2S)", "Bank 3 - Sensor 2 (wide range O2S)"},
    {Make<OxygenSensor7Erc>(), 0x3A, "Bank 2 - Sensor 3 (wide range O2S)", "Bank 4 - Sensor 1 (wide range O2S)"},
    {Make<OxygenSensor8Erc>(), 0x3B, "Bank 2 - Sensor 4 (wide range O2S)", "Bank 4 - Sensor 2 (wide range O2S)"},
};

TEST(OxygenSensors, CaptionFollowsTheEcusSensorLayout)
{
    for (const auto& c : CAPTIONS) {
        SCOPED_TRACE(c.twoBanks);
        // With no announced layout the two-bank caption is expected, just as for 13; only 1D
        // switches to four banks.
        for (OxygenSensorBank layout : {OXYGEN_SENSOR_BANK_NONE, OXYGEN_SENSOR_BANK_13, OXYGEN_SENSOR_BANK_1D}) {
            // A new ECU for each layout, because the layout is overwritten further down.
            FakeEcu ecu;
            ecu.setOxygenSensorBanks(layout);
            auto sensor = c.make(ecu, OBD_MODE_CURRENT_DATA, 0);
            EXPECT_EQ(sensor->pid(), c.pid);
            EXPECT_EQ(sensor->description(), layout == OXYGEN_SENSOR_BANK_1D ? c.fourBanks : c.twoBanks);
            EXPECT_EQ(sensor->getRequestData(), (Bytes{0x01, c.pid}));
            // The layout is read once, when the object is made.
            ecu.setOxygenSensorBanks(OXYGEN_SENSOR_BANK_1D);
            // This check bites for the first two layouts, where the caption must stay with two
            // banks after the ECU has changed to four.
            EXPECT_EQ(sensor->description(), layout == OXYGEN_SENSOR_BANK_1D ? c.fourBanks : c.twoBanks);
        }
    }
}

TEST(OxygenSensors, NarrowBandVoltageAndTrim)
{
    // `used` is the number of bytes consumed, or -1 for a refusal; `texts` holds the published
    // values in order and is empty after a refusal.
    struct Case {
        const char* name;
        Bytes payload;
        int used;
        std::vector<std::string> texts;
    };
    // Voltage is the raw byte / 200: 0x5A is 90, or 0.450 V. Trim is (raw - 128) * 100 / 128, so
    // 0x80 is 0.0 and 0x00 is -100.0. A trim byte of 0xFF stands for no trim, and then only the
    // voltage is published, even if another byte follows.
    const Case cases[] = {
        {"no trim", {0xFF, 0xFF}, 2, {"1.275"}},
        {"lambda one", {0x5A, 0x80}, 2, {"0.450", "0.0"}},
        {"leanest trim", {0x10, 0x00}, 2, {"0.080", "-100.0"}},
        {"extra byte", {0x00, 0xFF, 0x80}, 2, {"0.000"}},
        {"short", {0x10}, -1, {}},
    };
    auto ecu = std::make_shared<FakeEcu>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OxygenSensor1Bank2 sensor(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(Decode(sensor, ecu, c.payload), c.used);
        const auto values = sensor.values(*ecu, UNIT_SYSTEM_IMPERIAL);
        EXPECT_EQ(TextsOf(values), c.texts);
        // The size checks guard the indexing: a refused payload publishes nothing, and 0xFF as
        // trim leaves one value. The uids are the PID times ten, plus one for the trim: 240 and
        // 241.
        if (!values.empty()) {
            EXPECT_EQ(values[0]->uid(), 0x18 * 10);
        }
        if (values.size() == 2) {
            EXPECT_EQ(values[1]->uid(), 0x18 * 10 + 1);
        }
        EXPECT_EQ(sensor.sensorInfo(*ecu).size(), 2u);
    }
}

TEST(OxygenSensors, NarrowBandDescriptionsAndGetters)
{
    auto ecu = std::make_shared<FakeEcu>();
    OxygenSensor2Bank1 sensor(*ecu, OBD_MODE_FREEZE_FRAME, 1);
    EXPECT_EQ(sensor.getRequestData(), (Bytes{0x02, 0x15, 0x01}));
    const auto infos = sensor.sensorInfo(*ecu);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->uid(), 210);
    EXPECT_EQ(infos[0]->description(), "Oxygen Sensor Output Voltage");
    EXPECT_EQ(infos[0]->unit(UNIT_SYSTEM_IMPERIAL), UNIT_VOLT);
    EXPECT_DOUBLE_EQ(infos[0]->maxValue(UNIT_SYSTEM_METRIC), 1.275);
    EXPECT_EQ(infos[1]->uid(), 211);
    EXPECT_EQ(infos[1]->description(), "Short Term Fuel Trim");
    EXPECT_EQ(infos[1]->unit(UNIT_SYSTEM_METRIC), UNIT_PERCENT);
    EXPECT_DOUBLE_EQ(infos[1]->minValue(UNIT_SYSTEM_IMPERIAL), -100);
    EXPECT_DOUBLE_EQ(infos[1]->maxValue(UNIT_SYSTEM_IMPERIAL), 99.22);

    Decode(sensor, ecu, {0x5A, 0x90});
    EXPECT_DOUBLE_EQ(sensor.voltage(*ecu), 0.45);
    // 0x90 is 144, so the trim is 16 * 100 / 128 = 12.5.
    EXPECT_DOUBLE_EQ(sensor.shortTermFuelTrim(*ecu), 12.5);
    // 0xFF: the sensor took no part in the trim this time.
    Decode(sensor, ecu, {0x5A, 0xFF});
    // The getter returns 0.0 here, the same as for a trim of exactly zero (0x80); only the number
    // of published values tells them apart.
    EXPECT_DOUBLE_EQ(sensor.shortTermFuelTrim(*ecu), 0.0);

    FakeEcu silent(0x7E9);
    EXPECT_TRUE(sensor.values(silent, UNIT_SYSTEM_METRIC).empty());
    EXPECT_DOUBLE_EQ(sensor.voltage(silent), 0.0);
}

TEST(OxygenSensors, WideRangeScalingWithDefaultAndAnnouncedFullScale)
{
    // The same payload goes to both classes. They share the ratio in the first two bytes, but read
    // the last two as voltage in one class and as current in the other.
    struct Case {
        const char* name;
        unsigned ratioMax;
        unsigned voltageMax;
        unsigned currentMax;
        Bytes payload;
        double ratio;
        double voltage;
        double current;
    };
    // Full scale over 2^16 steps for ratio and voltage, over 2^15 either side
    // of 0x8000 for the current.
    const Case cases[] = {
        {"ratio one", 2, 8, 128, {0x80, 0x00, 0x80, 0x00}, 1.0, 4.0, 0.0},
        {"top of the scale",
         2,
         8,
         128,
         {0xFF, 0xFF, 0xFF, 0xFF},
         2 * 65535 / 65536.0,
         8 * 65535 / 65536.0,
         127.99609375},
        {"bottom of the scale", 2, 8, 128, {0x00, 0x00, 0x00, 0x00}, 0.0, 0.0, -128.0},
        {"ecu full scale", 4, 5, 255, {0x80, 0x00, 0x40, 0x00}, 2.0, 1.25, -127.5},
    };
    // The last case traces all three formulas: 32768 / 65536 * 4 = 2.0, 16384 / 65536 * 5 = 1.25
    // and (16384 - 32768) / 32768 * 255 = -127.5. At the top of the scale the current is 128 *
    // 32767 / 32768, so it stays just below the maximum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ecu = std::make_shared<FakeEcu>();
        ecu->setEquivalenceRatioMax(c.ratioMax)
            .setOxygenSensorVoltageMax(c.voltageMax)
            .setOxygenSensorCurrentMax(c.currentMax);
        OxygenSensorErvSensor1 erv(*ecu, OBD_MODE_CURRENT_DATA, 0);
        OxygenSensor1Erc erc(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(erv.fromPayload(ecu, c.payload), 4);
        EXPECT_EQ(erc.fromPayload(ecu, c.payload), 4);
        EXPECT_DOUBLE_EQ(erv.equivalenceRatio(*ecu), c.ratio);
        EXPECT_DOUBLE_EQ(erv.voltage(*ecu), c.voltage);
        EXPECT_DOUBLE_EQ(erc.equivalenceRatio(*ecu), c.ratio);
        EXPECT_DOUBLE_EQ(erc.current(*ecu), c.current);
    }
}

TEST(OxygenSensors, WideRangeValuesAndDescriptions)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    FakeEcu silent(0x7E9);
    // Only the current maximum is set; the ratio and voltage maxima checked below, 2 and 8, are
    // the ones in force when a test sets nothing.
    ecu->setOxygenSensorCurrentMax(64);
    OxygenSensorErvSensor3 erv(*ecu, OBD_MODE_CURRENT_DATA, 0);
    OxygenSensor3Erc erc(*ecu, OBD_MODE_CURRENT_DATA, 0);

    // A 6-byte payload decodes four; a 3-byte one is refused.
    EXPECT_EQ(erv.fromPayload(ecu, {0x80, 0x01, 0x40, 0x00, 0x11, 0x22}), 4);
    EXPECT_EQ(erc.fromPayload(ecu, {0x80, 0x01, 0x40}), -1);
    EXPECT_TRUE(erc.values(*ecu, UNIT_SYSTEM_METRIC).empty());
    // The current is (0x8080 - 0x8000) / 32768 * 64 = 0.25, so the text below shows that the
    // announced 64 is used; with 128 it would be 0.50.
    EXPECT_EQ(erc.fromPayload(ecu, {0x80, 0x01, 0x80, 0x80}), 4);

    for (UnitSystem system : {UNIT_SYSTEM_METRIC, UNIT_SYSTEM_IMPERIAL}) {
        // Ratio 0x8001 is just above one and prints as 1.000; 0x4000 is a quarter of 8 V. None of
        // the three quantities changes with the unit system, so one expectation serves both.
        auto values = erv.values(*ecu, system);
        EXPECT_EQ(UidsOf(values), (std::vector<int>{380, 381}));
        EXPECT_EQ(TextsOf(values), (std::vector<std::string>{"1.000", "2.000"}));
        values = erc.values(*ecu, system);
        EXPECT_EQ(UidsOf(values), (std::vector<int>{540, 541}));
        EXPECT_EQ(TextsOf(values), (std::vector<std::string>{"1.000", "0.25"}));
    }
    EXPECT_TRUE(erv.values(silent, UNIT_SYSTEM_METRIC).empty());
    EXPECT_DOUBLE_EQ(erv.equivalenceRatio(silent), 0.0);
    EXPECT_DOUBLE_EQ(erc.current(silent), 0.0);

    auto infos = erv.sensorInfo(*ecu);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->description(), "Equivalence Ratio (lambda)");
    EXPECT_EQ(infos[0]->unit(UNIT_SYSTEM_METRIC), UNIT_NONE);
    EXPECT_DOUBLE_EQ(infos[0]->maxValue(UNIT_SYSTEM_IMPERIAL), 2.0);
    EXPECT_EQ(infos[1]->uid(), 381);
    EXPECT_EQ(infos[1]->description(), "Oxygen Sensor Voltage");
    EXPECT_EQ(infos[1]->unit(UNIT_SYSTEM_IMPERIAL), UNIT_VOLT);
    EXPECT_DOUBLE_EQ(infos[1]->maxValue(UNIT_SYSTEM_METRIC), 8.0);

    infos = erc.sensorInfo(*ecu);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1]->description(), "Oxygen Sensor Current");
    EXPECT_EQ(infos[1]->unit(UNIT_SYSTEM_METRIC), UNIT_MILLIAMPERE);
    EXPECT_DOUBLE_EQ(infos[1]->minValue(UNIT_SYSTEM_METRIC), -128.0);
    EXPECT_DOUBLE_EQ(infos[1]->maxValue(UNIT_SYSTEM_METRIC), 64.0);
    // The ranges follow the ECU's full-scale values at each call.
    ecu->setEquivalenceRatioMax(4);
    // The descriptions are fetched again, since the new maximum is looked for in a fresh list. In
    // contrast to the captions, which are fixed at construction, the maximum is taken from the ECU
    // when asked.
    EXPECT_DOUBLE_EQ(erc.sensorInfo(*ecu)[0]->maxValue(UNIT_SYSTEM_METRIC), 4.0);
}

TEST(OxygenSensorLocations, BitsToLocationsInBothLayouts)
{
    struct Case {
        const char* name;
        MakePid make;
        uint8_t sensors;
        std::vector<OxygenSensorLocation> locations;
        const char* text;
    };
    // Each set bit adds one location, lowest bit first. With two banks, bits 0 to 3 are bank 1 and
    // bits 4 to 7 bank 2; with four, each pair of bits is a bank. So 0x33 has bits 0, 1, 4 and 5
    // for B1S1, B1S2, B2S1 and B2S2, while 0x05 with four banks has bits 0 and 2 for B1S1 and
    // B2S1.
    const Case cases[] = {
        {"two banks",
         Make<OxygenSensorsPresent13>(),
         0x33,
         {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2},
         "B1S1, B1S2, B2S1, B2S2"},
        {"two banks, sensors 3 and 4",
         Make<OxygenSensorsPresent13>(),
         0xCC,
         {OSL_B1S3, OSL_B1S4, OSL_B2S3, OSL_B2S4},
         "B1S3, B1S4, B2S3, B2S4"},
        {"four banks all",
         Make<OxygenSensorsPresent1d>(),
         0xFF,
         {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2, OSL_B3S1, OSL_B3S2, OSL_B4S1, OSL_B4S2},
         "B1S1, B1S2, B2S1, B2S2, B3S1, B3S2, B4S1, B4S2"},
        {"four banks, first sensors of 1 and 2",
         Make<OxygenSensorsPresent1d>(),
         0x05,
         {OSL_B1S1, OSL_B2S1},
         "B1S1, B2S1"},
        {"none", Make<OxygenSensorsPresent13>(), 0x00, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ecu = std::make_shared<FakeEcu>();
        auto present = c.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        // A second view of the object that `present` owns, so it must not outlive it. Being a
        // reference cast, it throws std::bad_cast if the factory made some other class.
        auto& locations = dynamic_cast<OxygenSensorsPresent&>(*present);
        // Filled in beforehand to show two things: without a record the call returns false and
        // leaves the vector alone, and after a decode it replaces the contents instead of
        // appending.
        std::vector<OxygenSensorLocation> out{OSL_B4S2};
        EXPECT_FALSE(locations.locations(*ecu, out));
        EXPECT_EQ(out, std::vector<OxygenSensorLocation>{OSL_B4S2});
        EXPECT_TRUE(present->values(*ecu, UNIT_SYSTEM_METRIC).empty());

        EXPECT_EQ(Decode(*present, ecu, {c.sensors, 0x77}), 1);
        // A zero byte still counts as an answer: the call returns true and the vector becomes
        // empty.
        EXPECT_TRUE(locations.locations(*ecu, out));
        EXPECT_EQ(out, c.locations);
        const auto values = present->values(*ecu, UNIT_SYSTEM_IMPERIAL);
        // The braces build a vector with one element, as all locations are joined into a single
        // text value.
        EXPECT_EQ(TextsOf(values), std::vector<std::string>{c.text});
        EXPECT_EQ(UidsOf(values), std::vector<int>{present->pid() * 10});
        EXPECT_EQ(Decode(*present, ecu, {}), -1);
        EXPECT_EQ(present->description(), "Location of Oxygen Sensors");
        const auto infos = present->sensorInfo(*ecu);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_FALSE(infos[0]->isNumeric());
        EXPECT_EQ(infos[0]->unit(UNIT_SYSTEM_METRIC), UNIT_NONE);
    }
}

TEST(TestEquipmentConfiguration, MaximaWithStandardDefaults)
{
    struct Case {
        const char* name;
        Bytes payload;
        int used;
        unsigned ratio;
        unsigned voltage;
        unsigned current;
        unsigned pressure;
    };
    // The first three bytes are taken as they are and the fourth counts tens: 0x1A is 26, or 260,
    // and 0xFF is 2550. A zero word gives the defaults 2, 8, 128 and 255. The default 255 is no
    // multiple of ten, so it cannot come from the scaling.
    const Case cases[] = {
        {"zeros mean the defaults", {0x00, 0x00, 0x00, 0x00}, 4, 2, 8, 128, 255},
        {"announced", {0x04, 0x05, 0xFF, 0x1A}, 4, 4, 5, 255, 260},
        {"largest pressure", {0x01, 0x01, 0x01, 0xFF, 0x99}, 4, 1, 1, 1, 2550},
        {"short keeps the defaults", {0x04, 0x05, 0xFF}, -1, 2, 8, 128, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ecu = std::make_shared<FakeEcu>();
        TestEquipmentConfiguration1 config(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(Decode(config, ecu, c.payload), c.used);
        // After a refusal the getters must return the defaults and not the bytes that did arrive:
        // 0x04, 0x05 and 0xFF would otherwise show as 4, 5 and 255.
        EXPECT_EQ(config.equivalenceRatioMax(*ecu), c.ratio);
        EXPECT_EQ(config.oxygenSensorVoltageMax(*ecu), c.voltage);
        EXPECT_EQ(config.oxygenSensorCurrentMax(*ecu), c.current);
        EXPECT_EQ(config.intakeManifoldAbsolutePressureMax(*ecu), c.pressure);
        // The maxima are reached through the getters; they are not published as live values, even
        // after a good decode.
        EXPECT_TRUE(config.values(*ecu, UNIT_SYSTEM_METRIC).empty());
    }

    struct FlowCase {
        const char* name;
        Bytes payload;
        int used;
        double max;
    };
    // The first byte counts in steps of ten: 0x32 is 50, or 500.0. A zero word selects 655.35, and
    // so does a refused payload, although its first byte is 0x32.
    const FlowCase flows[] = {
        {"announced", {0x32, 0x00, 0x00, 0x00}, 4, 500.0},
        {"zero means the default", {0x00, 0x00, 0x00, 0x00}, 4, 655.35},
        {"short keeps the default", {0x32, 0x00, 0x00}, -1, 655.35},
    };
    for (const auto& c : flows) {
        SCOPED_TRACE(c.name);
        auto ecu = std::make_shared<FakeEcu>();
        TestEquipmentConfiguration2 config(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(Decode(config, ecu, c.payload), c.used);
        EXPECT_DOUBLE_EQ(config.airFlowRateMax(*ecu), c.max);
        EXPECT_TRUE(config.values(*ecu, UNIT_SYSTEM_IMPERIAL).empty());
    }
}

TEST(TestEquipmentConfiguration, Descriptions)
{
    FakeEcu ecu;
    TestEquipmentConfiguration1 first(ecu, OBD_MODE_CURRENT_DATA, 0);
    TestEquipmentConfiguration2 second(ecu, OBD_MODE_CURRENT_DATA, 0);
    EXPECT_EQ(first.pid(), 0x4F);
    EXPECT_EQ(second.pid(), 0x50);
    EXPECT_EQ(first.description(), "External Test Equipment Configuration Information #1");
    EXPECT_EQ(second.description(), "External Test Equipment Configuration Information #2");
    // Though these PIDs publish no values, each still has one non-numeric description. Its uid is
    // the PID times ten: 0x4F is 79, giving 790, and 0x50 is 80, giving 800.
    ASSERT_EQ(first.sensorInfo(ecu).size(), 1u);
    EXPECT_EQ(first.sensorInfo(ecu)[0]->uid(), 790);
    EXPECT_FALSE(first.sensorInfo(ecu)[0]->isNumeric());
    ASSERT_EQ(second.sensorInfo(ecu).size(), 1u);
    EXPECT_EQ(second.sensorInfo(ecu)[0]->uid(), 800);
}

} // namespace
