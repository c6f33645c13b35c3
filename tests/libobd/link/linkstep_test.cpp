// The link's step and its proof, each rule a row: the transitions the
// transport's picture names, and the proof's own clock (its wait, its
// spacing by cost, when silent proofs give the adapter up).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obd/link/linkproof.h"
#include "obd/link/linkstep.h"

using namespace obd;

namespace {

using State = LinkStep::State;

// One transition of the step, by name.
void Apply(LinkStep& step, const std::string& what)
{
    if (what == "evidence")
        step.evidence();
    else if (what == "surplus")
        step.surplus();
    else if (what == "lost")
        step.lost();
    else if (what == "restart")
        step.restart();
    else if (what == "proof")
        step.proofAnswered();
    else if (what == "resynced")
        step.resynced();
    else
        FAIL() << what;
}

} // namespace

TEST(LinkStep, EveryTransitionNamesItsEvidence)
{
    struct Row {
        const char* name;
        std::vector<std::string> events;
        State state;
        bool copies;
    };
    const Row rows[] = {
        {"in step, proofs change nothing", {"proof", "proof"}, State::InStep, false},
        {"evidence raises a doubt", {"evidence"}, State::Doubted, false},
        {"a surplus shows copies", {"surplus"}, State::Copies, true},
        {"a surplus while in doubt shows copies", {"evidence", "surplus"}, State::Copies, true},
        {"evidence while copies come keeps them", {"surplus", "evidence"}, State::Copies, true},
        {"the proof right after evidence is not clean", {"evidence", "proof", "proof"}, State::Doubted, false},
        {"three clean proofs bring trust back", {"evidence", "proof", "proof", "proof", "proof"}, State::InStep, false},
        {"and end the copies", {"surplus", "proof", "proof", "proof", "proof"}, State::InStep, false},
        {"a copy between proofs keeps them",
         {"surplus", "proof", "proof", "evidence", "proof", "proof"},
         State::Copies,
         true},
        {"evidence between proofs starts the count again",
         {"evidence", "proof", "proof", "proof", "evidence", "proof", "proof", "proof"},
         State::Doubted,
         false},
        {"an answer owed that did not come", {"lost"}, State::OutOfStep, false},
        {"lost while copies come", {"surplus", "lost"}, State::OutOfStep, true},
        {"evidence keeps it out of step", {"lost", "evidence"}, State::OutOfStep, false},
        {"a surplus keeps it out of step", {"lost", "surplus"}, State::OutOfStep, true},
        {"a proof alone does not bring it back", {"lost", "proof"}, State::OutOfStep, false},
        {"resynced after lost: proven on in doubt", {"lost", "resynced"}, State::Doubted, false},
        {"copies outlast a resync", {"surplus", "lost", "resynced"}, State::Copies, true},
        {"a restart", {"evidence", "restart"}, State::Restarted, false},
        {"lost after a restart stays a restart", {"restart", "lost"}, State::Restarted, false},
        {"resynced after a restart: nothing can be owed", {"restart", "resynced"}, State::InStep, false},
        {"copies outlast a restart: the link still copies", {"surplus", "restart", "resynced"}, State::Copies, true},
        {"and proofs end them after it",
         {"surplus", "restart", "resynced", "proof", "proof", "proof", "proof"},
         State::InStep,
         false},
        {"resynced in step changes nothing", {"resynced"}, State::InStep, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkStep step;
        for (const std::string& event : row.events)
            Apply(step, event);
        EXPECT_EQ(step.state(), row.state);
        EXPECT_EQ(step.copies(), row.copies);
        EXPECT_EQ(step.mustResync(), row.state == State::OutOfStep || row.state == State::Restarted);
    }
    LinkStep step;
    step.surplus();
    step.lost();
    step.reset();
    EXPECT_EQ(step.state(), State::InStep);
    EXPECT_FALSE(step.copies());
}

// A proof's wait and spacing follow its usual time within their bounds: its
// cost stays under 5 % of the reads, and a one-behind fault that no
// evidence shows ends within 5 s on a link whose proof takes 200 ms.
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
        {200, LinkProof::WAIT_MS, 4800},
        {800, 1600, 19200},
        {1600, 3200, 38400},
        {5000, LinkProof::MAX_WAIT_MS, 120000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.usualMs);
        LinkProof proof;
        proof.set({'A', 'T', 'I'}, {}, row.usualMs, 0);
        EXPECT_EQ(proof.waitMs(), row.waitMs);
        EXPECT_EQ(proof.spacingMs(), row.spacingMs);
        EXPECT_FALSE(proof.due(row.spacingMs - 1));
        EXPECT_TRUE(proof.due(row.spacingMs));
    }
}

// Answers owed: each proof written owes one; an answer pays one, a surplus
// one pays none; a proof unanswered this long is written again.
TEST(LinkProof, AnswersOwedArePaidOnce)
{
    LinkProof proof;
    proof.set({'A', 'T', 'I'}, {}, 1, 0);
    EXPECT_TRUE(proof.mustWrite(0));
    proof.written(100);
    proof.written(200);
    EXPECT_EQ(proof.owed(), 2);
    EXPECT_FALSE(proof.mustWrite(200 + LinkProof::OWED_LOST_MS - 1));
    EXPECT_TRUE(proof.mustWrite(200 + LinkProof::OWED_LOST_MS));
    EXPECT_TRUE(proof.pay());
    EXPECT_TRUE(proof.pay());
    EXPECT_FALSE(proof.pay());
    for (int n = 0; n < 20; ++n)
        proof.written(300);
    EXPECT_EQ(proof.owed(), LinkProof::MAX_OWED);
    proof.forgive(3);
    EXPECT_EQ(proof.owed(), LinkProof::MAX_OWED - 3);
    proof.forgiveAll();
    EXPECT_EQ(proof.owed(), 0);
}

// Silent proofs give the adapter up once there were MAX_FAILED of them in a
// row and GIVE_UP_MS passed since the first began; an answer in between
// starts the count again; a new proof command forgets them.
TEST(LinkProof, SilentProofsGiveTheAdapterUp)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> silentFrom; // when each silent proof's wait began
        bool answeredBetween;
        uint32_t at;
        bool lost;
    };
    const Row rows[] = {
        {"one silent proof, long ago", {0}, false, 60000, false},
        {"two, too soon", {0, 1500}, false, LinkProof::GIVE_UP_MS - 1, false},
        {"two, long enough", {0, 1500}, false, LinkProof::GIVE_UP_MS, true},
        {"an answer between them", {0, 1500}, true, 60000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkProof proof;
        proof.set({'A', 'T', 'I'}, {}, 1, 0);
        for (std::size_t n = 0; n < row.silentFrom.size(); ++n) {
            if (row.answeredBetween && n == 1)
                proof.answered(1, row.silentFrom[n]);
            proof.failed(row.silentFrom[n]);
        }
        EXPECT_EQ(proof.lost(row.at), row.lost);
        proof.set({'A', 'T', 'I'}, {}, 1, row.at);
        EXPECT_FALSE(proof.lost(row.at + 60000));
    }
}
