/*
 * Tests the test helpers themselves: the virtual clock behind GetTickMs() and SleepMs(), and the
 * scripted fake ECU and proxy.
 */
#include <gtest/gtest.h>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "obd/libobd.h"
#include "virtualclock.h"

using namespace obd;

namespace {

TEST(TestSupport, VirtualClockMovesOnlyBySleepsAndAdvances)
{
    // Starts 256 ms below the 32-bit wrap, so the sleep of 5000 ms crosses it. Unsigned
    // subtraction still gives 5000.
    test::ScopedVirtualClock scoped(0xFFFFFF00u);
    const uint32_t start = GetTickMs();
    EXPECT_EQ(GetTickMs(), start);
    SleepMs(5000); // returns at once
    EXPECT_EQ(GetTickMs() - start, 5000u);
    scoped.clock().advance(300);
    EXPECT_EQ(GetTickMs() - start, 5300u) << "differences survive the wrap";
    // The 300 ms of advance() move the time but do not count as sleep.
    EXPECT_EQ(scoped.clock().sleptMs(), 5000u);
    EXPECT_EQ(scoped.clock().sleeps(), 1);
}

TEST(TestSupport, FakeEcuAndProxyAnswerAsScripted)
{
    auto ecu = std::make_shared<test::FakeEcu>(0x7E8);
    // The freeze frame PID is set for frame 1 only, so asking for it on frame 0 must fail.
    ecu->addSupported(OBD_MODE_CURRENT_DATA, {0x0C, 0x0D}).setSupportedIds(OBD_MODE_FREEZE_FRAME, {0x0C}, 1);
    EXPECT_TRUE(ecu->isSupported(OBD_MODE_CURRENT_DATA, 0x0D, 0));
    EXPECT_FALSE(ecu->isSupported(OBD_MODE_FREEZE_FRAME, 0x0C, 0));
    EXPECT_TRUE(ecu->isSupported(OBD_MODE_FREEZE_FRAME, 0x0C, 1));

    test::FakeObdProxy proxy;
    proxy.addEcu(ecu);
    proxy.script({0x01, 0x0D}, {{0x7E8, {0x41, 0x0D, 0x32}}});
    std::map<unsigned, std::vector<uint8_t>> responses;
    EXPECT_EQ(proxy.execute(std::vector<uint8_t>{0x01, 0x0D}, responses, 1500), TR_SUCCESS);
    EXPECT_EQ(responses.at(0x7E8).back(), 0x32);
    // A request without a script times out, yet it is recorded: exchanges() counts two.
    EXPECT_EQ(proxy.execute(std::vector<uint8_t>{0x01, 0x0E}, responses, 1500), TR_TIMEOUT);
    EXPECT_EQ(proxy.ecu(0x7E8), ecu);
    EXPECT_EQ(proxy.ecu(0x7E9), nullptr);
    EXPECT_EQ(proxy.exchanges().size(), 2u);
}

} // namespace
