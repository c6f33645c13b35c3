// The adapter link's promise to a user, checked over plans of adapter
// faults drawn from seeds (linkplan.h): every value shown is its own
// request's answer or an allowance, an adapter with nothing but copies or
// unasked frames connects and stays connected, and a healthy one fails no
// read. A failing seed is printed with its plan; LINK_SEED=n runs it alone
// (with TORVANE_TEST_LOG set, the library's log and the dialogue follow),
// LINK_SEEDS=n sets how many seeds each batch runs. Virtual time.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "linkplan.h"

namespace generatedlink {

namespace {

// Seeds a batch runs: ten thousand in all; a tenth under a sanitizer, whose
// instrumented library takes several times longer over each.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t SEEDS_PER_BATCH = 50;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr uint64_t SEEDS_PER_BATCH = 50;
#else
constexpr uint64_t SEEDS_PER_BATCH = 500;
#endif
#else
constexpr uint64_t SEEDS_PER_BATCH = 500;
#endif
constexpr uint64_t BATCHES = 20;

uint64_t FromEnvironment(const char* name, uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtoull(text, nullptr, 10) : otherwise;
}

// Runs one seed's plan; a failure names the seed and the plan.
void CheckSeed(uint64_t seed, int& held)
{
    linkplan::Draws draws(seed);
    const linkplan::Plan plan = linkplan::Plan::draw(draws);
    const linkplan::Outcome outcome = linkplan::Check(plan);
    if (std::getenv("LINK_REPORT") != nullptr)
        std::printf("%s\n  %s, %d reads, %d failed, %d allowed, %zu violations\n", plan.describe().c_str(),
                    outcome.connected ? "connected" : "not connected", outcome.reads, outcome.failed, outcome.allowed,
                    outcome.violations.size());
    if (outcome.holds()) {
        ++held;
        return;
    }
    std::string text;
    for (const std::string& violation : outcome.violations)
        text += "  " + violation + "\n";
    ADD_FAILURE() << "seed " << seed << " (LINK_SEED=" << seed << "): " << plan.describe() << "\n"
                  << outcome.reads << " reads, " << outcome.failed << " failed, " << outcome.allowed << " allowed\n"
                  << text;
}

class GeneratedLink : public ::testing::TestWithParam<uint64_t> {};

} // namespace

TEST_P(GeneratedLink, EveryValueShownIsItsOwnRequestsAnswerOrAnAllowance)
{
    const uint64_t only = FromEnvironment("LINK_SEED", 0);
    if (only != 0) {
        if (GetParam() != 0)
            GTEST_SKIP();
        int held = 0;
        CheckSeed(only, held);
        return;
    }
    const uint64_t seeds = FromEnvironment("LINK_SEEDS", SEEDS_PER_BATCH);
    int held = 0;
    for (uint64_t seed = 1 + GetParam() * seeds; seed <= (GetParam() + 1) * seeds; ++seed) {
        CheckSeed(seed, held);
        if (::testing::Test::HasFailure() && held + 5 < static_cast<int>(seed - GetParam() * seeds))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedLink, ::testing::Range<uint64_t>(0, BATCHES));

// Seeds beyond the batches' range whose plans showed a wrong value while the
// link was being shaped (a proof's answer taken before the command's own
// could come; copy delays learnt from copies held behind the proof; frames
// that repeat a value taken for copies; copies expected no more too soon):
// each holds a fault the batches meet once in ten thousand seeds or fewer.
TEST(GeneratedLink, SeedsThatOnceShowedAWrongValue)
{
    int held = 0;
    for (const uint64_t seed : {5864u, 10055u, 10949u, 31147u, 35899u, 44983u})
        CheckSeed(seed, held);
}

} // namespace generatedlink
