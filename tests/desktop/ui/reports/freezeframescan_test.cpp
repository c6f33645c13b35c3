// The walk over the freeze frames, against a table of answers by frame.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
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
    bool failed = false;
};

// Frames answered by the table; every other frame has none (an empty pointer),
// or, with `always`, every frame holds P0300. The read of a frame in
// `failing` fails.
Walk walk(const std::map<int, std::shared_ptr<obd::DtcDataModel>>& frames, bool always = false, int stopAfter = -1,
          const std::set<int>& failing = {})
{
    Walk result;
    const FreezeFrameScanEnd end = scanFreezeFrames(
        [&](uint8_t frame, bool* read) {
            result.asked.push_back(frame);
            if (failing.count(frame)) {
                *read = false;
                return std::shared_ptr<obd::DtcDataModel>();
            }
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
    EXPECT_EQ(end.visited, static_cast<int>(result.visited.size()));
    result.failed = end.failed;
    return result;
}

TEST(FreezeFrameScan, EndsAtTheFirstFrameWithoutACode)
{
    // Two frames: frame 2 is asked, frame 3 never.
    Walk two = walk({{0, dtc("P0300")}, {1, dtc("P0133")}, {3, dtc("P0171")}});
    EXPECT_EQ(two.asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(two.visited, (std::vector<int>{0, 1}));
    EXPECT_FALSE(two.failed);

    // A stored 0000 (empty code text) is no frame.
    Walk zero = walk({{0, dtc("P0300")}, {1, dtc("")}, {2, dtc("P0133")}});
    EXPECT_EQ(zero.visited, (std::vector<int>{0}));
    EXPECT_FALSE(zero.failed);

    Walk none = walk({});
    EXPECT_EQ(none.asked, (std::vector<int>{0}));
    EXPECT_TRUE(none.visited.empty());
    EXPECT_FALSE(none.failed);

    // The visitor can end the walk.
    Walk stopped = walk({{0, dtc("P0300")}, {1, dtc("P0133")}}, false, 1);
    EXPECT_EQ(stopped.asked, (std::vector<int>{0}));
    EXPECT_FALSE(stopped.failed);
}

TEST(FreezeFrameScan, AFailedReadEndsTheWalkAsAFailureNotAsTheLastFrame)
{
    const std::map<int, std::shared_ptr<obd::DtcDataModel>> three = {
        {0, dtc("P0300")}, {1, dtc("P0133")}, {2, dtc("P0171")}};
    // Frame 1 fails: frame 0 stays visited, frame 2 is never asked.
    Walk second = walk(three, false, -1, {1});
    EXPECT_EQ(second.asked, (std::vector<int>{0, 1}));
    EXPECT_EQ(second.visited, (std::vector<int>{0}));
    EXPECT_TRUE(second.failed);

    Walk first = walk(three, false, -1, {0});
    EXPECT_EQ(first.asked, (std::vector<int>{0}));
    EXPECT_TRUE(first.visited.empty());
    EXPECT_TRUE(first.failed);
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
