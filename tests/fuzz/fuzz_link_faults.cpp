// Plays a plan of adapter faults drawn from the input against the ELM327
// driver and its link, in virtual time (linkplan.h: copies of answers,
// unasked frames, slow and lost answers, a restart of the chip, a chip that
// queues or stops at a character), and checks what the link promises a user:
// every value a read shows is its own request's answer or one an allowance
// covers, an adapter with nothing but copies or unasked frames connects and
// is never given up, and a healthy one fails no read.
// Input: two bytes a draw of the plan, read in the order the plan draws them;
// once the input runs out, the draws come from a seed made of its bytes, so
// every input is a whole plan. The seeds each draw every number of one plan
// of the kind their names say (healthy, copies, unasked frames, a restart...).
// A broken promise prints the plan, the session's counts and every
// violation, then aborts: libFuzzer keeps the input as a crash. To replay
// one, give its file to the target alone (fuzz_link_faults crash-<hash>);
// with TORVANE_TEST_LOG=1 in the environment the library's log and the
// dialogue with the adapter are printed as they come (twice for an input
// that passes: libFuzzer runs it again to look for leaks).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "linkplan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    linkplan::Draws draws(data, size);
    const linkplan::Plan plan = linkplan::Plan::draw(draws);
    const linkplan::Outcome outcome = linkplan::Check(plan);
    if (outcome.holds())
        return 0;
    std::fprintf(stderr, "The link broke its promise: %s\n", plan.describe().c_str());
    std::fprintf(stderr, "%s, %d reads, %d failed, %d wrong, %d allowed\n",
                 outcome.connected ? "connected" : "not connected", outcome.reads, outcome.failed, outcome.wrong,
                 outcome.allowed);
    for (const std::string& violation : outcome.violations)
        std::fprintf(stderr, "  %s\n", violation.c_str());
    std::abort();
}
