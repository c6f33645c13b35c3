// Auxiliary inputs and outputs (0x65) and the NOx and PM control-area status
// (0x7D, 0x7E).

#include "obd/powertrain/auxiliaryio.h"
#include "obd/powertrain/noxcontrolareastatus.h"
#include "obd/powertrain/pmcontrolareastatus.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

TEST(AuxiliaryIo, Descriptions)
{
    auto ecu = MakeEcu();
    AuxiliaryIo pid(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ExpectInfos(pid, *ecu,
                {TextInfo(1010, "Power Take Off"), TextInfo(1011, "Automatic Transmission"),
                 TextInfo(1012, "Manual Transmission"), TextInfo(1013, "Glow Plug Lamp"),
                 TextInfo(1014, "Recommended transmission gear")});
}

TEST(AuxiliaryIo, Values)
{
    struct Case {
        const char* name;
        Bytes payload;
        std::vector<ExpectedValue> values;
    };
    // Bits 0 to 4 of the first byte say which values are supported; the second byte holds four
    // status bits and, in its upper half, the gear. 0x35 therefore reads as power take-off on,
    // automatic in Park/Neutral, manual in gear, lamp off and gear 3. In the last case 0xE0 sets
    // just bits 5 to 7, which announce nothing, so even a status byte of 0xFF gives no value.
    const Case cases[] = {
        {"all five",
         {0x1F, 0x35},
         {{1010, "On", "On"},
          {1011, "Park/Neutral", "Park/Neutral"},
          {1012, "Gear", "Gear"},
          {1013, "Off", "Off"},
          {1014, "Gear 3", "Gear 3"}}},
        {"gear only", {0x10, 0x00}, {{1014, "Neutral", "Neutral"}}},
        {"A = 05", {0x05, 0xFF}, {{1010, "On", "On"}, {1012, "Gear", "Gear"}}},
        {"others set",
         {0x1A, 0xFA},
         {{1011, "Gear/Drive", "Gear/Drive"}, {1013, "On", "On"}, {1014, "Gear 15", "Gear 15"}}},
        {"manual clear", {0x04, 0x00}, {{1012, "Clutch/Neutral", "Clutch/Neutral"}}},
        {"no bits", {0xE0, 0xFF}, {}},
    };
    for (const Case& c : cases) {
        auto ecu = MakeEcu();
        Decoder<AuxiliaryIo> pid(*ecu);
        // Both bytes are consumed whatever the mask says, also when no value results.
        ASSERT_EQ(pid.fromPayload(ecu, c.payload), 2) << c.name;
        ExpectValues(pid, *ecu, c.values, c.name);
    }
}

TEST(AuxiliaryIo, GettersAndTexts)
{
    auto ecu = MakeEcu();
    Decoder<AuxiliaryIo> pid(*ecu);
    // One byte is too short and is refused. Before any accepted answer the gear reads -1 and a
    // status 0, so gear 0 stays free to mean Neutral.
    EXPECT_EQ(pid.fromPayload(ecu, {0x1F}), -1);
    EXPECT_EQ(pid.recommendedGear(*ecu), -1);
    EXPECT_EQ(pid.powerTakeOffStatus(*ecu), 0);

    // The status getters have three states: 0 for not supported, 1 for a clear bit and 2 for a set
    // one.
    ASSERT_EQ(pid.fromPayload(ecu, {0x1F, 0x35}), 2);
    EXPECT_EQ(pid.powerTakeOffStatus(*ecu), 2);
    EXPECT_EQ(pid.automaticTransmissionStatus(*ecu), 1);
    EXPECT_EQ(pid.manualTransmissionStatus(*ecu), 2);
    EXPECT_EQ(pid.glowPlugLampStatus(*ecu), 1);
    EXPECT_EQ(pid.recommendedGear(*ecu), 3);

    // The same object takes a second answer that supports the power take-off alone. Gear and lamp
    // must fall back to -1 and 0 instead of keeping the 3 and 1 of the answer before.
    ASSERT_EQ(pid.fromPayload(ecu, {0x01, 0x00}), 2);
    ExpectValues(pid, *ecu, {{1010, "Off", "Off"}}, "later payload");
    EXPECT_EQ(pid.recommendedGear(*ecu), -1);
    EXPECT_EQ(pid.glowPlugLampStatus(*ecu), 0);

    // The text functions take the getters' status numbers, not raw bits; 0 and the out-of-range 3
    // both read "Not supported".
    EXPECT_EQ(AuxiliaryIo::onOffText(0), "Not supported");
    EXPECT_EQ(AuxiliaryIo::automaticTransmissionText(3), "Not supported");
    EXPECT_EQ(AuxiliaryIo::manualTransmissionText(1), "Clutch/Neutral");
    EXPECT_EQ(AuxiliaryIo::gearText(7), "Gear 7");
}

// Runs the same checks on both status classes. The sensor's uid is the PID times ten, so 0x7D =
// 125 gives 1250.
template <typename Pid>
void CheckControlArea(int id, const std::string& caption)
{
    SCOPED_TRACE(caption);
    auto ecu = MakeEcu();
    // A second ECU that gets no answer, to show at the end that a status belongs to one ECU.
    auto other = MakeEcu(0x7E9);
    Decoder<Pid> pid(*ecu);
    EXPECT_EQ(pid.pid(), id);
    EXPECT_EQ(pid.description(), caption);
    ExpectInfos(pid, *ecu, {TextInfo(id * 10, caption)});
    ExpectValues(pid, *ecu, {}, "never answered");

    struct Step {
        Bytes payload;
        int result;
        // Empty where the payload is refused and no value is expected.
        std::string text;
    };
    // The steps share one decoder and depend on their order: 0x10 has no known status bit and can
    // show "Outside control area" only because the step before stored it. The last step also shows
    // that a second byte is left unread, as the result stays 1.
    const Step steps[] = {
        {{}, -1, ""}, // still no value
        {{0x01}, 1, "Inside control area"},
        {{0x06}, 1, "Outside control area"}, // bit 1 wins over bit 2
        {{0x10}, 1, "Outside control area"}, // no status bit: the earlier one stays
        {{0x04}, 1, "Inside NTE carve-out area"},
        {{0x08, 0xFF}, 1, "NTE deficiency"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(pid.fromPayload(ecu, step.payload), step.result);
        if (step.text.empty()) {
            ExpectValues(pid, *ecu, {}, "refused");
        } else {
            ExpectValues(pid, *ecu, {{id * 10, step.text, step.text}}, step.text);
        }
    }
    // The status of the last step, whose bit 3 gives the number 4.
    EXPECT_EQ(pid.status(*ecu), 4);
    EXPECT_EQ(pid.status(*other), 0);
    EXPECT_EQ(Pid::statusText(5), "NA");
}

TEST(ControlAreaStatus, NoxAndPm)
{
    CheckControlArea<NOxControlAreaStatus>(0x7D, "NOx NTE Control Area Status");
    CheckControlArea<PmControlAreaStatus>(0x7E, "PM NTE Control Area Status");
}

} // namespace
