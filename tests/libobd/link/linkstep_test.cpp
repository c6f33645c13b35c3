// The link's step and its proofs, each rule a row: the transitions the
// step's picture names, what it has seen, and the proofs' own clock (which
// command goes, when it may go, its wait, its spacing by cost, when silent
// proofs give the adapter up).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "obd/link/linkproof.h"
#include "obd/link/linkstep.h"

using namespace obd;

namespace {

using State = LinkStep::State;

ByteVector Bytes(const std::string& text)
{
    return ByteVector(text.begin(), text.end());
}

// One transition of the step, by name, at `now`.
void Apply(LinkStep& step, const std::string& what, uint32_t& now)
{
    if (what == "evidence")
        step.evidence();
    else if (what == "copy")
        step.copy(100, now);
    else if (what == "unasked")
        step.unaskedFrame(now);
    else if (what == "lost")
        step.lost();
    else if (what == "restart")
        step.restart();
    else if (what == "proof")
        step.proofAnswered(now);
    else if (what == "resynced")
        step.resynced();
    else if (what == "quiet")
        now += LinkStep::QUIET_MS;
    else
        FAIL() << what;
}

LinkProof Proofs(uint32_t identityMs, uint32_t descriptionMs)
{
    LinkProof proof;
    proof.set({{Bytes("ATI"), {}, identityMs}, {Bytes("ATDP"), {}, descriptionMs}}, 0);
    return proof;
}

} // namespace

TEST(LinkStep, EveryTransitionNamesItsEvidence)
{
    struct Row {
        const char* name;
        std::vector<std::string> events;
        State state;
        bool copies;
        bool unasked;
    };
    const std::vector<std::string> clean{"proof", "proof", "proof"};
    const auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Row rows[] = {
        {"in step, proofs change nothing", {"proof", "proof"}, State::InStep, false, false},
        {"evidence raises a doubt", {"evidence"}, State::Doubted, false, false},
        {"the proof right after evidence is not clean",
         {"evidence", "proof", "proof", "proof"},
         State::Doubted,
         false,
         false},
        {"three clean proofs bring trust back", then({"evidence", "proof"}, clean), State::InStep, false, false},
        {"evidence between proofs starts the count again",
         then({"evidence", "proof", "proof", "proof", "evidence", "proof"}, {"proof", "proof"}), State::Doubted, false,
         false},
        {"a copy: copies are about", {"copy"}, State::InStep, true, false},
        {"an unasked frame: frames are about", {"unasked"}, State::InStep, false, true},
        {"clean proofs alone do not end copies", then({"copy", "proof"}, clean), State::InStep, true, false},
        {"nor does a quiet spell alone", {"copy", "quiet"}, State::InStep, true, false},
        {"clean proofs after a quiet spell do", then({"copy", "proof", "quiet"}, clean), State::InStep, false, false},
        {"a copy among them keeps them", then({"copy", "proof", "quiet", "proof", "copy", "proof"}, {"proof"}),
         State::InStep, true, false},
        {"copies keep unasked frames about (a frame may repeat a value)",
         then({"unasked", "proof", "quiet", "copy", "proof"}, clean), State::InStep, true, true},
        {"unasked frames end as copies do", then({"unasked", "proof", "quiet"}, clean), State::InStep, false, false},
        {"an answer owed that did not come", {"lost"}, State::OutOfStep, false, false},
        {"evidence keeps it out of step", {"lost", "evidence"}, State::OutOfStep, false, false},
        {"a proof alone does not bring it back", then({"lost"}, clean), State::OutOfStep, false, false},
        {"resynced after lost: proven on in doubt", {"lost", "resynced"}, State::Doubted, false, false},
        {"a restart", {"evidence", "restart"}, State::Restarted, false, false},
        {"lost after a restart stays a restart", {"restart", "lost"}, State::Restarted, false, false},
        {"resynced after a restart: nothing can be owed", {"restart", "resynced"}, State::InStep, false, false},
        {"copies outlast a restart: the link still copies",
         {"copy", "restart", "resynced"},
         State::InStep,
         true,
         false},
        {"resynced in step changes nothing", {"resynced"}, State::InStep, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkStep step;
        uint32_t now = 1000;
        for (const std::string& event : row.events)
            Apply(step, event, now);
        EXPECT_EQ(step.state(), row.state);
        EXPECT_EQ(step.copies(), row.copies);
        EXPECT_EQ(step.unasked(), row.unasked);
        EXPECT_EQ(step.mustResync(), row.state == State::OutOfStep || row.state == State::Restarted);
    }
    // New proofs: in step again; the flags are the link's.
    LinkStep step;
    step.copy(100, 1000);
    step.lost();
    step.reset();
    EXPECT_EQ(step.state(), State::InStep);
    EXPECT_TRUE(step.copies());
}

// What was seen: a message within the copies' reach (twice the longest copy
// delay lately, 0.5 to 2 s) is known, byte for byte; the latest answer of a
// command and whether a run of alike answers goes on; a message alike only
// to other commands' answers.
TEST(LinkStep, MessagesSeenAreKnownWithinTheCopiesReach)
{
    LinkStep step;
    const ByteVector idle = Bytes("7E8 04 41 0C 0B B8");
    const ByteVector noData = Bytes("NO DATA");
    step.see(idle, 1000, Bytes("010C"));
    EXPECT_NE(step.alike(idle, 1000 + LinkStep::REACH_MIN_MS), nullptr);
    EXPECT_EQ(step.alike(idle, 1001 + LinkStep::REACH_MIN_MS), nullptr);
    EXPECT_EQ(step.alike(Bytes("7E8 04 41 0C 0B B9"), 1000), nullptr);
    // Copies 800 ms late widen the reach to 1.6 s; it stays within 2 s.
    step.copy(800, 1000);
    EXPECT_EQ(step.reachMs(), 1600u);
    EXPECT_NE(step.alike(idle, 2600), nullptr);
    step.copy(5000, 1000);
    EXPECT_EQ(step.reachMs(), LinkStep::REACH_MAX_MS);

    ASSERT_NE(step.latest(Bytes("010C")), nullptr);
    EXPECT_FALSE(step.latest(Bytes("010C"))->run);
    step.see(idle, 1100, Bytes("010C"));
    EXPECT_TRUE(step.latest(Bytes("010C"))->run);
    step.see(Bytes("7E8 04 41 0C 0B C0"), 1200, Bytes("010C"));
    EXPECT_FALSE(step.latest(Bytes("010C"))->run);
    EXPECT_EQ(step.latest(Bytes("010D")), nullptr);

    step.see(noData, 1300, Bytes("010D"));
    step.see(noData, 1310); // passed over
    EXPECT_TRUE(step.onlyOthersAlike(noData, Bytes("0105"), 1320));
    EXPECT_FALSE(step.onlyOthersAlike(noData, Bytes("010D"), 1320));
    EXPECT_FALSE(step.onlyOthersAlike(Bytes("41 05 7B"), Bytes("0105"), 1320));
}

// A proof's wait and spacing follow its usual time within their bounds: its
// cost stays under 5 % of the reads while it answers within about 180 ms,
// and a link left one request behind by something nothing shows is proven
// within 5 s whatever the proof costs.
TEST(LinkProof, WaitAndSpacingFollowTheProofsUsualTime)
{
    struct Row {
        uint32_t usualMs;
        uint32_t waitMs;
        uint32_t spacingMs;
    };
    const Row rows[] = {
        {0, LinkProof::WAIT_MS, LinkProof::INTERVAL_MS},
        {1, LinkProof::WAIT_MS, LinkProof::INTERVAL_MS},
        {100, LinkProof::WAIT_MS, 2400},
        {200, LinkProof::WAIT_MS, 4300},
        {1600, 3200, 2900},
        {5000, LinkProof::MAX_WAIT_MS, LinkProof::INTERVAL_MS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.usualMs);
        LinkProof proof;
        proof.set({{Bytes("ATI"), {}, row.usualMs}}, 0);
        EXPECT_EQ(proof.waitMs(), row.waitMs);
        EXPECT_EQ(proof.spacingMs(), row.spacingMs);
        EXPECT_FALSE(proof.due(row.spacingMs - 1));
        EXPECT_TRUE(proof.due(row.spacingMs));
    }
}

// Which proof goes, and when: two about as cheap go in turn; of two that
// are not, the cheaper; once a proof's answer came out of turn (a copy, or
// a late answer) they go in turn, each once the copies of its last answer
// are over (their longest delay and half again, and a margin); a proof that
// got no answer in its wait is waited for again while nothing else went
// out, and its kind is left alone while its late answer may come.
TEST(LinkProof, TwoProofsGoInTurnAndWaitOutTheirCopies)
{
    {
        SCOPED_TRACE("about as cheap");
        LinkProof proof = Proofs(2, 9);
        for (uint32_t n = 0; n < 4; ++n) {
            EXPECT_EQ(proof.next(), static_cast<int>(n % 2));
            EXPECT_LE(proof.readyAt(0), 10 * n);
            proof.written(proof.next(), 10 * n);
            proof.answered(10 * n + 1);
        }
    }
    {
        SCOPED_TRACE("the description dear, then copies");
        LinkProof proof = Proofs(2, 650);
        for (uint32_t n = 0; n < 3; ++n) {
            EXPECT_EQ(proof.next(), 0);
            proof.written(0, 100 * n);
            proof.answered(100 * n + 2);
        }
        // A copy of the identity's last answer, 100 ms after it.
        proof.stale(0, 302);
        EXPECT_TRUE(proof.copied());
        EXPECT_EQ(proof.next(), 1);
        EXPECT_LE(proof.readyAt(0), 310u);
        proof.written(1, 310);
        proof.answered(960);
        EXPECT_EQ(proof.next(), 0);
        // After its last answer: 100 ms late, half again, and the margin.
        EXPECT_EQ(proof.readyAt(0), 202 + 150 + LinkProof::COPIES_MARGIN_MS);
        // Copies of the link's other answers come later still.
        EXPECT_EQ(proof.readyAt(400), 202 + 600 + LinkProof::COPIES_MARGIN_MS);
    }
    {
        SCOPED_TRACE("a silent proof");
        LinkProof proof = Proofs(2, 9);
        proof.written(0, 100);
        proof.failed(100);
        EXPECT_TRUE(proof.reopen(2000));
        EXPECT_EQ(proof.pending(), 0);
        proof.failed(2000);
        proof.lineWritten();
        EXPECT_FALSE(proof.reopen(2100));
        EXPECT_EQ(proof.next(), 1);
        EXPECT_FALSE(proof.reopen(100 + LinkProof::LATE_MS));
    }
}

// Silent proofs give the adapter up once there were MAX_FAILED of them with
// no answer of the identity between them and GIVE_UP_MS passed since the
// first began (another adapter's description may read the same, so its
// answer does not count); new proofs forget them.
TEST(LinkProof, SilentProofsGiveTheAdapterUp)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> silentFrom; // when each silent proof's wait began
        int answeredBetween;              // the kind answered between them (-1: none)
        uint32_t at;
        bool lost;
    };
    const Row rows[] = {
        {"one silent proof, long ago", {0}, -1, 60000, false},
        {"two, too soon", {0, 1500}, -1, LinkProof::GIVE_UP_MS - 1, false},
        {"two, long enough", {0, 1500}, -1, LinkProof::GIVE_UP_MS, true},
        {"the identity answered between them", {0, 1500}, 0, 60000, false},
        {"the description answered between them", {0, 1500}, 1, LinkProof::GIVE_UP_MS, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkProof proof = Proofs(1, 1);
        for (std::size_t n = 0; n < row.silentFrom.size(); ++n) {
            if (row.answeredBetween >= 0 && n == 1) {
                proof.written(row.answeredBetween, row.silentFrom[n]);
                proof.answered(row.silentFrom[n]);
            }
            proof.written(0, row.silentFrom[n]);
            proof.failed(row.silentFrom[n]);
        }
        EXPECT_EQ(proof.lost(row.at), row.lost);
        proof.set({{Bytes("ATI"), {}, 1}}, row.at);
        EXPECT_FALSE(proof.lost(row.at + 60000));
    }
}
