// ISO-TP segmentation of long CAN answers as the adapter prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "framer.h"
#include "scenario.h"

using namespace elmsim;

namespace {

// Cuts at CR and drops empty lines and the prompt. Text that no CR ends is not returned.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else if (c != '>') {
            line += c;
        }
    }
    return lines;
}

// A message of n bytes: 49 04 count, then calibration ids of 16 bytes.
Scenario longAnswerScenario(int items)
{
    // Each id is CAL, four digits and nine letters, 16 characters in all; the first is
    // CAL1000ABCDEFGHI. The number keeps its four digits up to 9000 items.
    std::string calids;
    for (int i = 0; i < items; ++i)
        calids += std::string(i ? "," : "") + "\"CAL" + std::to_string(1000 + i) + "ABCDEFGHI\"";
    return Scenario::fromJson(R"({"vehicle": {"protocol": 6, "ecus": [{"info": {"calid": [)" + calids + "]}}]}}");
}

} // namespace

TEST(ElmsimIsoTp, SequenceNumbersWrapPastFifteenFrames)
{
    const Scenario s = longAnswerScenario(8); // 3 + 8 * 16 = 131 bytes: a first frame and 18 consecutive frames
    Engine engine(s);
    engine.transcript("ATE0\rATSP6\rATH1\r");
    const std::vector<std::string> framed = splitLines(engine.transcript("0904\r"));
    ASSERT_EQ(framed.size(), 19u);
    // The first frame starts with type 1 and a 12-bit length, 083 for 131 bytes.
    EXPECT_EQ(framed[0].substr(0, 12), "7E8 10 83 49");
    for (size_t k = 1; k < framed.size(); ++k) {
        char pci[8];
        // Consecutive frames count from 1 and wrap after F: frame 15 is 2F, frame 16 is 20, frame
        // 18 is 22.
        std::snprintf(pci, sizeof pci, "2%X", static_cast<unsigned>(k % 16));
        EXPECT_EQ(framed[k].substr(4, 2), pci) << k;
        EXPECT_EQ(framed[k].size(), std::string("7E8 21 11 22 33 44 55 66 77").size()) << k; // padded to 8
    }

    engine.transcript("ATH0\r");
    const std::vector<std::string> plain = splitLines(engine.transcript("0904\r"));
    // One line more than with headers, since the length stands on a line of its own.
    ASSERT_EQ(plain.size(), 20u);
    EXPECT_EQ(plain[0], "083");
    EXPECT_EQ(plain[1].substr(0, 3), "0: ");
    EXPECT_EQ(plain[16].substr(0, 3), "F: ");
    EXPECT_EQ(plain[17].substr(0, 3), "0: ");
    EXPECT_EQ(plain[19].substr(0, 3), "2: ");
    // Headers off shows the data only: 6 + 17 * 7 + 6 = 131 bytes, the last frame without padding.
    EXPECT_EQ(plain[19], "2: 44 45 46 47 48 49");

    // The data read back from the lines is the message.
    std::string hex;
    // Starts after the length line and cuts off the three characters of the "0: " prefix.
    for (size_t k = 1; k < plain.size(); ++k)
        hex += plain[k].substr(3) + " ";
    const Bytes data = ParseHex(hex);
    ASSERT_EQ(data.size(), 131u);
    EXPECT_EQ(data[0], 0x49);
    EXPECT_EQ(data[2], 8);
    EXPECT_EQ(std::string(data.begin() + 3, data.begin() + 10), "CAL1000");
}

TEST(ElmsimIsoTp, FrameFaultsAndPadding)
{
    const EcuModel ecu;
    // These 20 bytes fill three frames exactly, 6 + 7 + 7, so the padding byte shows only in the
    // short answer below.
    const Bytes vin = {0x49, 0x02, 0x01, 'W', 'V', 'W', 'Z', 'Z', 'Z', '1',
                       'K',  'Z',  'B',  'W', '1', '2', '3', '4', '5', '6'};
    FrameFormat f;
    f.headers = true;
    f.padding = 0xCC;
    EXPECT_EQ(FormatAnswer(f, ecu, {vin}),
              (std::vector<std::string>{"7E8 10 14 49 02 01 57 56 57", "7E8 21 5A 5A 5A 31 4B 5A 42",
                                        "7E8 22 57 31 32 33 34 35 36"}));
    EXPECT_EQ(FormatAnswer(f, ecu, {{0x41, 0x0D, 0x32}}), (std::vector<std::string>{"7E8 03 41 0D 32 CC CC CC CC"}));
    // Drops the first consecutive frame: 22 follows the first frame directly, and the gap in the
    // numbers shows the loss.
    f.missingFrame = true;
    EXPECT_EQ(FormatAnswer(f, ecu, {vin}),
              (std::vector<std::string>{"7E8 10 14 49 02 01 57 56 57", "7E8 22 57 31 32 33 34 35 36"}));
    f.missingFrame = false;
    f.duplicateFrame = true;
    // Three frames, one of them sent twice.
    EXPECT_EQ(FormatAnswer(f, ecu, {vin}).size(), 4u);
    // A message of exactly seven bytes still fits one frame; eight need two.
    f.duplicateFrame = false;
    f.headers = false;
    EXPECT_EQ(FormatAnswer(f, ecu, {{1, 2, 3, 4, 5, 6, 7}}), (std::vector<std::string>{"01 02 03 04 05 06 07"}));
    EXPECT_EQ(FormatAnswer(f, ecu, {{1, 2, 3, 4, 5, 6, 7, 8}}),
              (std::vector<std::string>{"008", "0: 01 02 03 04 05 06", "1: 07 08"}));
}
