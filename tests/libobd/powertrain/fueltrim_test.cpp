/*
 * Drives eight fuel-trim PID classes through one shared setting, FuelTrim's byte-B switch, which
 * decides whether an answer is read as one bank or two. Decode feeds raw data bytes to a trim
 * object together with an ECU, and the getters, values() and sensorInfo() then read back what is
 * held for that ECU. The switch acts at two moments: captions and sensor lists follow it when they
 * are asked for, while a decoded value keeps the layout it was decoded with. The last test flips
 * the switch from a second thread while the first one decodes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "logcapture.h"
#include "pidtesthelpers.h"

#include "obd/powertrain/longtermfueltrimbank1.h"
#include "obd/powertrain/longtermfueltrimbank2.h"
#include "obd/powertrain/longtermsecondaryfueltrimbank1.h"
#include "obd/powertrain/longtermsecondaryfueltrimbank2.h"
#include "obd/powertrain/shorttermfueltrimbank1.h"
#include "obd/powertrain/shorttermfueltrimbank2.h"
#include "obd/powertrain/shorttermsecondaryfueltrimbank1.h"
#include "obd/powertrain/shorttermsecondaryfueltrimbank2.h"

using namespace obd;
using namespace obd::test;

namespace {

// The byte-B switch is process-wide: every test starts and ends with it clear.
class FuelTrimTest : public ::testing::Test {
protected:
    void SetUp() override { FuelTrim::resetByteBInUse(); }
    void TearDown() override { FuelTrim::resetByteBInUse(); }

    // Held by shared pointer because Decode takes the pointer, while constructors and getters take
    // the ECU by reference.
    std::shared_ptr<FakeEcu> ecu = std::make_shared<FakeEcu>(0x7E8);
};

// Expected identity of one trim class: caption0 names the bank in byte A, caption1 the bank in
// byte B.
struct Leaf {
    MakePid make;
    uint8_t pid;
    const char* title;
    const char* caption0;
    const char* caption1;
};

// Byte B carries the bank two above byte A's, so the Bank 1 classes also report bank 3 and the
// Bank 2 classes bank 4.
const Leaf LEAVES[] = {
    {Make<ShortTermFuelTrimBank1>(), 0x06, "Short Term Fuel Trim", "Bank 1", "Bank 3"},
    {Make<LongTermFuelTrimBank1>(), 0x07, "Long Term Fuel Trim", "Bank 1", "Bank 3"},
    {Make<ShortTermFuelTrimBank2>(), 0x08, "Short Term Fuel Trim", "Bank 2", "Bank 4"},
    {Make<LongTermFuelTrimBank2>(), 0x09, "Long Term Fuel Trim", "Bank 2", "Bank 4"},
    {Make<ShortTermSecondaryFuelTrimBank1>(), 0x55, "Short Term Secondary O2 Sensor Fuel Trim", "Bank 1", "Bank 3"},
    {Make<LongTermSecondaryFuelTrimBank1>(), 0x56, "Long Term Secondary O2 Sensor Fuel Trim", "Bank 1", "Bank 3"},
    {Make<ShortTermSecondaryFuelTrimBank2>(), 0x57, "Short Term Secondary O2 Sensor Fuel Trim", "Bank 2", "Bank 4"},
    {Make<LongTermSecondaryFuelTrimBank2>(), 0x58, "Long Term Secondary O2 Sensor Fuel Trim", "Bank 2", "Bank 4"},
};

TEST_F(FuelTrimTest, CaptionsAndDescriptionsFollowTheByteBSwitch)
{
    for (const auto& leaf : LEAVES) {
        SCOPED_TRACE(leaf.title);
        // The previous pass left the switch set, and the fixture clears it only between tests.
        FuelTrim::resetByteBInUse();
        auto trim = leaf.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(trim->pid(), leaf.pid);
        EXPECT_EQ(trim->getRequestData(), (Bytes{0x01, leaf.pid}));
        EXPECT_EQ(trim->description(), std::string(leaf.title) + " - " + leaf.caption0);
        auto infos = trim->sensorInfo(*ecu);
        ASSERT_EQ(infos.size(), 1u);
        // Sensor uids are the PID times ten plus the byte's index, so PID 0x06 gives 60 for byte A
        // and 61 for byte B.
        EXPECT_EQ(infos[0]->uid(), leaf.pid * 10);
        EXPECT_EQ(infos[0]->description(), leaf.caption0);
        EXPECT_TRUE(infos[0]->isNumeric());
        for (UnitSystem system : {UNIT_SYSTEM_METRIC, UNIT_SYSTEM_IMPERIAL}) {
            EXPECT_EQ(infos[0]->unit(system), UNIT_PERCENT);
            EXPECT_DOUBLE_EQ(infos[0]->minValue(system), -100);
            // The limit is the rounded 99.22, not the exact 255 * 100 / 128 - 100 = 99.21875,
            // which this comparison would reject.
            EXPECT_DOUBLE_EQ(infos[0]->maxValue(system), 99.22);
        }

        // The same object is kept across the change, so its title and sensor list must be worked
        // out on each call and not fixed at construction.
        FuelTrim::setByteBInUse(true);
        EXPECT_EQ(trim->description(), leaf.title);
        infos = trim->sensorInfo(*ecu);
        ASSERT_EQ(infos.size(), 2u);
        EXPECT_EQ(infos[1]->uid(), leaf.pid * 10 + 1);
        EXPECT_EQ(infos[1]->description(), leaf.caption1);
        EXPECT_DOUBLE_EQ(infos[1]->maxValue(UNIT_SYSTEM_IMPERIAL), 99.22);
    }
}

TEST_F(FuelTrimTest, DecodesByteAOnlyWhileByteBIsNotInUse)
{
    // used is the number of bytes Decode reports as consumed, or -1 when the payload is too short
    // for the current layout.
    struct Case {
        const char* name;
        bool byteB;
        Bytes payload;
        int used;
        std::vector<std::string> texts;
    };
    // Each byte x decodes to x * 100 / 128 - 100: 0x80 gives 0, 0x90 (144) gives 12.5 and 0x10
    // (16) gives -87.5. Surplus bytes are left unread, but a missing byte B refuses the whole
    // answer, byte A included.
    const Case cases[] = {
        {"centre", false, {0x80}, 1, {"0.0"}},
        {"byte B ignored", false, {0x00, 0x9A}, 1, {"-100.0"}},
        {"largest", false, {0xFF}, 1, {"99.2"}},
        {"empty", false, {}, -1, {}},
        {"one byte refused with byte B", true, {0x80}, -1, {}},
        {"both banks", true, {0x7F, 0x81}, 2, {"-0.8", "0.8"}},
        {"negative bank 3", true, {0x90, 0x10}, 2, {"12.5", "-87.5"}},
        {"third byte left over", true, {0x80, 0x80, 0x11}, 2, {"0.0", "0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FuelTrim::resetByteBInUse();
        if (c.byteB) {
            FuelTrim::setByteBInUse(true);
        }
        ShortTermFuelTrimBank1 trim(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(Decode(trim, ecu, c.payload), c.used);
        const auto values = trim.values(*ecu, UNIT_SYSTEM_IMPERIAL);
        EXPECT_EQ(TextsOf(values), c.texts);
        if (values.size() == 2) {
            EXPECT_EQ(UidsOf(values), (std::vector<int>{60, 61}));
        }
    }
}

TEST_F(FuelTrimTest, GettersGiveExactTrimsAndTellWhetherByteBIsThere)
{
    FuelTrim::setByteBInUse(true);
    LongTermFuelTrimBank2 trim(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(Decode(trim, ecu, {0x7F, 0x81}), 2);
    bool present = false;
    // The getters return the unrounded trim: 127 * 100 / 128 - 100 = -0.78125, which values()
    // would show as -0.8.
    EXPECT_DOUBLE_EQ(trim.trimA(*ecu), -0.78125);
    EXPECT_DOUBLE_EQ(trim.trimB(*ecu, present), 0.78125);
    EXPECT_TRUE(present);

    // Nothing was decoded for this ECU. Its 0.0 looks like a real centred trim, so only the
    // present flag or the empty values() tells the two apart.
    FakeEcu silent(0x7E9);
    EXPECT_DOUBLE_EQ(trim.trimA(silent), 0.0);
    EXPECT_DOUBLE_EQ(trim.trimB(silent, present), 0.0);
    EXPECT_FALSE(present);
    EXPECT_TRUE(trim.values(silent, UNIT_SYSTEM_METRIC).empty());
}

TEST_F(FuelTrimTest, ValueDecodedBeforeTheSwitchHasNoByteBUntilTheNextAnswer)
{
    ShortTermFuelTrimBank2 trim(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(Decode(trim, ecu, {0x90, 0x10}), 1);
    FuelTrim::setByteBInUse(true);
    // Starts as true so that the false below can only come from trimB.
    bool present = true;
    trim.trimB(*ecu, present);
    EXPECT_FALSE(present);
    EXPECT_EQ(TextsOf(trim.values(*ecu, UNIT_SYSTEM_METRIC)), std::vector<std::string>{"12.5"});

    ASSERT_EQ(Decode(trim, ecu, {0x90, 0x10}), 2);
    EXPECT_EQ(TextsOf(trim.values(*ecu, UNIT_SYSTEM_METRIC)), (std::vector<std::string>{"12.5", "-87.5"}));
}

TEST_F(FuelTrimTest, SwitchLogsAndIsClearedForTheNextVehicle)
{
    LogCapture log;
    FuelTrim::setByteBInUse(true);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_INFO), std::vector<std::string>{"FuelTrim: byte B in use"});
    EXPECT_TRUE(FuelTrim::isByteBInUse());

    // A new connection starts without the previous vehicle's layout.
    FuelTrim::resetByteBInUse();
    EXPECT_FALSE(FuelTrim::isByteBInUse());
    ShortTermFuelTrimBank1 trim(*ecu, OBD_MODE_CURRENT_DATA, 0);
    EXPECT_EQ(trim.description(), "Short Term Fuel Trim - Bank 1");
    // With the switch still set, this single byte would be refused with -1.
    EXPECT_EQ(Decode(trim, ecu, {0x80}), 1);
}

// The connecting thread sets the switch while the worker decodes and the
// GUI's thread reads captions; the thread-sanitizer run checks this.
TEST_F(FuelTrimTest, SwitchMayBeSetWhileAnotherThreadDecodes)
{
    ShortTermFuelTrimBank1 trim(*ecu, OBD_MODE_CURRENT_DATA, 0);
    std::thread setter([] {
        for (int i = 0; i < 200; ++i) {
            FuelTrim::setByteBInUse(i % 2 == 0);
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Two bytes satisfy both layouts; a one-byte payload would return -1 whenever the switch
        // happened to be on.
        const int used = Decode(trim, ecu, {0x80, 0x80});
        // Either count is right, depending on where the setter is. EXPECT lets the loop go on to
        // the join, whereas ASSERT would return early and destroy a joinable std::thread, which
        // terminates the process.
        EXPECT_TRUE(used == 1 || used == 2);
        EXPECT_FALSE(trim.description().empty());
    }
    setter.join();
}

} // namespace
