/*
 * Pins three small conversions of the parameter layer: a PID to and from the uid of one of its
 * values, an identifier to its text and bus byte, and an oxygen sensor location to its bit mask.
 */
#include <gtest/gtest.h>

#include "obd/ecus/iecu.h"
#include "obd/framework/parameteridentifier.h"

using namespace obd;

namespace {

TEST(ParameterIdentifier, UidConversions)
{
    // A uid is the PID times ten plus an index that defaults to 0: 0x0C is 12 and gives 120, PID
    // 100 with index 3 gives 1003.
    EXPECT_EQ(Pid2Uid(0x0C), 120);
    EXPECT_EQ(Pid2Uid(ParameterIdentifier::PID_ENGINE_RPM), 120);
    EXPECT_EQ(Pid2Uid(ParameterIdentifier::PID_ENGINE_TORQUE_DATA, 3), 1003);
    EXPECT_EQ(Pid2Uid(ParameterIdentifier::PID_BOOST_PRESSURE, 0), 2470);
    EXPECT_EQ(Uid2Pid(1003), ParameterIdentifier::PID_ENGINE_TORQUE_DATA);
    // The way back is an integer division that drops the index, so 9 ends at 0.
    EXPECT_EQ(Uid2Pid(9), 0);
    EXPECT_EQ(Uid2Pid(2470), ParameterIdentifier::PID_BOOST_PRESSURE);
}

TEST(ParameterIdentifier, TextAndBusByte)
{
    struct Case {
        int id;
        const char* text;
        unsigned char oid;
    };
    const Case cases[] = {
        {0x01, "$01", 0x01},
        {0x0C, "$0C", 0x0C},
        {0x7F, "$7F", 0x7F},
        {0xF4, "$F4", 0xF4},
        {0xF5, "$F5", 0xF5},
        {0xF7, "$F7", 0xF7},
        {0x20, "$20", 0x20}, // names no parameter: kept and formatted all
                             // the same
        {0x1234, "$1234", 0x34},
    };
    for (const Case& c : cases) {
        ParameterIdentifier identifier(c.id);
        EXPECT_EQ(identifier.id(), c.id);
        EXPECT_EQ(identifier.toString(), c.text);
        // Only the low byte survives: 0x1234 gives 0x34.
        EXPECT_EQ(identifier.toOid(), c.oid) << c.text;
    }
    EXPECT_EQ(ParameterIdentifier(ParameterIdentifier::PID_FUEL_CONSUMPTION).toString(), "$F0");
}

TEST(OxygenSensorLocation, MaskTable)
{
    const uint8_t expected[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x10, 0x20, 0x40, 0x80};
    for (int location = 0; location < 12; ++location) {
        EXPECT_EQ(OxygenSensorLocationToMask(location), expected[location]) << location;
    }
    // Locations 8 to 11 reuse the masks 0x10 to 0x80, so a mask alone cannot be turned back into
    // one location.
    EXPECT_EQ(OxygenSensorLocationToMask(OSL_B3S1), OxygenSensorLocationToMask(OSL_B2S1));
    EXPECT_EQ(OxygenSensorLocationToMask(-1), 0);
    EXPECT_EQ(OxygenSensorLocationToMask(12), 0);
}

} // namespace
