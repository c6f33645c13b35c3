/*
 * Checks how two raw bytes become a trouble-code text and how the freeze-frame parameter uses that
 * text. The first test covers the conversion alone, the others the parameter's request, its
 * decoding and what it keeps. Answers reach the parameter in two ways: with their header through
 * setResponseData, or as bare data through Decode. Each ECU has its own record, which a new answer
 * replaces or clears.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "pidtesthelpers.h"

#include "obd/powertrain/dtctostring.h"
#include "obd/powertrain/freezeframetroublecode.h"

using namespace obd;
using namespace obd::test;

namespace {

TEST(DtcToString, TwoBytesToTheCodeText)
{
    struct Case {
        Bytes bytes;
        const char* text;
    };
    // The top two bits of the first byte pick the letter P, C, B or U, the next two the first
    // digit, and the other twelve bits are three hex digits. 0xD1 0x23 starts with 11, 01 and
    // 0001, which gives U, 1 and 1, then 23: "U1123". A third byte is ignored.
    const Case cases[] = {
        {{0x01, 0x23}, "P0123"},
        {{0x01, 0x33}, "P0133"},
        {{0x42, 0x9A}, "C029A"},
        {{0x81, 0x00}, "B0100"},
        {{0xC1, 0x00}, "U0100"},
        {{0xD1, 0x23}, "U1123"},
        {{0x0A, 0x0F}, "P0A0F"},
        // Real codes whose low digits are all zero.
        {{0x10, 0x00}, "P1000"},
        {{0x20, 0x00}, "P2000"},
        {{0xF0, 0x00}, "U3000"},
        {{0x01, 0x23, 0x45}, "P0123"},
        // The only "no code" pair.
        {{0x00, 0x00}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DtcToString(c.bytes), c.text);
    }
    // A single byte is an error of the caller and throws, unlike the pair 00 00, which gives an
    // empty text.
    EXPECT_THROW(DtcToString({0x01}), std::out_of_range);
}

TEST(FreezeFrameTroubleCode, RequestAndDescription)
{
    FakeEcu ecu;
    FreezeFrameTroubleCode code(ecu, 2);
    EXPECT_EQ(code.pid(), 0x02);
    // Service 02, PID 02 and then the frame number given to the constructor.
    EXPECT_EQ(code.getRequestData(), (Bytes{0x02, 0x02, 0x02}));
    EXPECT_EQ(code.timeout(), 1500u);
    EXPECT_EQ(code.description(), "Freeze Frame Trouble Code");
    const auto infos = code.sensorInfo(ecu);
    ASSERT_EQ(infos.size(), 1u);
    // The uid is the PID times ten, as with the other parameters.
    EXPECT_EQ(infos[0]->uid(), 20);
    EXPECT_FALSE(infos[0]->isNumeric());
}

TEST(FreezeFrameTroubleCode, CodeOfTheFrameThroughTheRequestPath)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    FreezeFrameTroubleCode code(*ecu, 0);
    // The answer's header is service, PID and frame.
    ASSERT_TRUE(code.setResponseData(ecu, {0x42, 0x02, 0x00, 0x01, 0x23}));
    auto record = code.getTroubleCode(*ecu);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->code, "P0123");
    EXPECT_EQ(record->manufacturer, "Generic");
    EXPECT_EQ(TextsOf(code.values(*ecu, UNIT_SYSTEM_METRIC)), std::vector<std::string>{"P0123"});
    EXPECT_EQ(UidsOf(code.values(*ecu, UNIT_SYSTEM_IMPERIAL)), std::vector<int>{20});

    // The second answer replaces the record of the first. Its low byte is zero, which must not be
    // taken for "no code".
    ASSERT_TRUE(code.setResponseData(ecu, {0x42, 0x02, 0x00, 0x20, 0x00}));
    ASSERT_NE(code.getTroubleCode(*ecu), nullptr);
    EXPECT_EQ(code.getTroubleCode(*ecu)->code, "P2000");
}

TEST(FreezeFrameTroubleCode, NoCodeAndShortAnswersClearTheEcusRecord)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    auto other = std::make_shared<FakeEcu>(0x7E9);
    FreezeFrameTroubleCode code(*ecu, 0);
    // Both ECUs get a code first, so that a later null shows a cleared record and not one that was
    // never set.
    ASSERT_EQ(Decode(code, ecu, {0x01, 0x23}), 2);
    ASSERT_EQ(Decode(code, other, {0xC1, 0x00}), 2);

    // 00 00: the frame holds no code; a valid answer that leaves no record.
    EXPECT_EQ(Decode(code, ecu, {0x00, 0x00}), 2);
    EXPECT_EQ(code.getTroubleCode(*ecu), nullptr);
    EXPECT_TRUE(code.values(*ecu, UNIT_SYSTEM_METRIC).empty());

    // Stores a code again; otherwise the null after the short answer would prove nothing. That
    // answer is refused with -1 and still clears the record.
    ASSERT_EQ(Decode(code, ecu, {0x01, 0x23}), 2);
    EXPECT_EQ(Decode(code, ecu, {0x01}), -1);
    EXPECT_EQ(code.getTroubleCode(*ecu), nullptr);

    // The other ECU keeps its own.
    ASSERT_NE(code.getTroubleCode(*other), nullptr);
    EXPECT_EQ(code.getTroubleCode(*other)->code, "U0100");
}

} // namespace
