// The walk over the freeze frames, against a table of answers by frame.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/dtcdatamodel.h"
#include "ui/reports/freezeframescan.h"

using namespace torvane;

namespace {

std::shared_ptr<obd::DtcDataModel> dtc(const std::string& code)
{
    return std::make_shared<obd::DtcDataModel>(code, "", "Powertrain");
}

struct Walk {
    std::vector<int> asked;
    std::vector<int> visited;
};

// Frames answered by the table; every other frame has none (an empty pointer),
// or, with `always`, every frame holds P0300.
Walk walk(const std::map<int, std::shared_ptr<obd::DtcDataModel>>& frames, bool always = false, int stopAfter = -1)
{
    Walk result;
    const int found = scanFreezeFrames(
        [&](uint8_t frame) {
            result.asked.push_back(frame);
            if (always)
                return dtc("P0300");
            const auto it = frames.find(frame);
            return it == frames.end() ? nullptr : it->second;
        },
        [&](int frame, const std::shared_ptr<obd::DtcDataModel>& code) {
            EXPECT_FALSE(code->code.empty());
            result.visited.push_back(frame);
            return stopAfter < 0 || static_cast<int>(result.visited.size()) < stopAfter;
        });
    EXPECT_EQ(found, static_cast<int>(result.visited.size()));
    return result;
}

TEST(FreezeFrameScan, EndsAtTheFirstFrameWithoutACode)
{
    // Two frames: frame 2 is asked, frame 3 never.
    Walk two = walk({{0, dtc("P0300")}, {1, dtc("P0133")}, {3, dtc("P0171")}});
    EXPECT_EQ(two.asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(two.visited, (std::vector<int>{0, 1}));

    // A stored 0000 (empty code text) is no frame.
    Walk zero = walk({{0, dtc("P0300")}, {1, dtc("")}, {2, dtc("P0133")}});
    EXPECT_EQ(zero.visited, (std::vector<int>{0}));

    Walk none = walk({});
    EXPECT_EQ(none.asked, (std::vector<int>{0}));
    EXPECT_TRUE(none.visited.empty());

    // The visitor can end the walk.
    Walk stopped = walk({{0, dtc("P0300")}, {1, dtc("P0133")}}, false, 1);
    EXPECT_EQ(stopped.asked, (std::vector<int>{0}));
}

TEST(FreezeFrameScan, EndsAfterFrame255EvenWhenEveryFrameHoldsACode)
{
    Walk all = walk({}, true);
    ASSERT_EQ(all.asked.size(), 256u);
    EXPECT_EQ(all.asked.front(), 0);
    EXPECT_EQ(all.asked.back(), 255);
    EXPECT_EQ(all.visited.size(), 256u);
}

TEST(FreezeFrameScan, ACodeIsAFrameOnlyWithItsText)
{
    EXPECT_FALSE(isFreezeFrameCode(nullptr));
    EXPECT_FALSE(isFreezeFrameCode(dtc("")));
    EXPECT_TRUE(isFreezeFrameCode(dtc("P0300")));
}

} // namespace
