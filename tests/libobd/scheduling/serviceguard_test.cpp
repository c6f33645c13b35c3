/*
 * Checks how ServiceGuard turns exceptions into plain results. A guarded call passes on what its
 * callable returns; if the callable throws, it logs an error with the service and method name and
 * returns the given fallback. make() does the same for building objects, but answers with an empty
 * pointer and logs at the fatal level.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "logcapture.h"
#include "obd/scheduling/serviceguard.h"

using namespace obd;
using obd::test::LogCapture;

namespace {

constexpr int LEVEL_ERROR = 2;
constexpr int LEVEL_FATAL = 3;

constexpr ServiceGuard guarded("ProbeService");

// Throws a std::exception for a negative value and a bare int for 0, so that both the failure with
// a message and the one without are reached.
struct Built {
    explicit Built(int value)
        : value(value)
    {
        if (value < 0) {
            throw std::invalid_argument("negative");
        }
        if (value == 0) {
            throw 0;
        }
    }
    int value;
};

TEST(ServiceGuard, CallsAnswerTheirResultOrTheEmptyOneWithTheServiceNamed)
{
    LogCapture log;
    EXPECT_EQ(guarded("fetchText", std::string(), [] { return std::string("ok"); }), "ok");
    EXPECT_TRUE(log.entries().empty());

    // The fallback {7} differs from an empty vector, which proves that the argument itself comes
    // back.
    EXPECT_EQ(
        guarded("fetchList", std::vector<int>{7}, []() -> std::vector<int> { throw std::runtime_error("link lost"); }),
        std::vector<int>{7});
    EXPECT_FALSE(guarded("isSupported", false, []() -> bool { throw 42; }));
    EXPECT_EQ(log.texts(LEVEL_ERROR), (std::vector<std::string>{"ProbeService::fetchList failed: link lost",
                                                                "ProbeService::isSupported failed"}));
}

TEST(ServiceGuard, BuildersGiveAnEmptyPointerWhenTheObjectCannotBeMade)
{
    LogCapture log;
    auto made = guarded.make<Built>(5);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->value, 5);

    EXPECT_FALSE(guarded.make<Built>(-1));
    EXPECT_FALSE(guarded.make<Built>(0));
    EXPECT_EQ(log.texts(LEVEL_FATAL),
              (std::vector<std::string>{"ProbeService not created: negative", "ProbeService not created"}));
}

} // namespace
