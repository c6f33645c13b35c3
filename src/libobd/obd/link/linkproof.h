#pragma once

#include <cstdint>
#include <functional>

#include "common/recentmedian.h"
#include "obd/link/byteconversion.h"

namespace obd {

// The proof that the link is in step with the adapter: a command whose
// answer no OBD request can give (the adapter's identity), written when no
// command of the caller's is running. The adapter answers in order, so what
// came before the proof's answer answered the commands before it. The proof
// keeps its own clock: how long its answer is waited for, how far apart
// periodic proofs are (by their cost), how many answers are still owed, and
// how many proofs in a row got no answer at all (the adapter is given up).
class LinkProof {
public:
    // Tells the answer to the proof's command from a cleaned message.
    using IsAnswer = std::function<bool(const ByteVector& message)>;

    // The shortest wait for a proof's answer: the adapter answers from its
    // own memory at once, so its answer comes within the link's round trip.
    // Twice its usual time when that is longer (a wireless bridge whose
    // every round trip takes a second). The wait is the proof's own, never
    // what a caller has left: a proof cut short would count a slow adapter
    // as silent, or a silent one never.
    static constexpr uint32_t WAIT_MS = 1500;
    // An answer owed this long is taken as lost: the next proof writes the
    // command again instead of waiting for it.
    static constexpr uint32_t OWED_LOST_MS = 2 * WAIT_MS;
    // Answers still expected at most (each silent proof may add one).
    static constexpr int MAX_OWED = 8;
    // The longest wait for a proof's answer, however slow its usual time:
    // the answer comes from the adapter's memory, and a link that takes
    // longer than this over it has stopped carrying the dialogue.
    static constexpr uint32_t MAX_WAIT_MS = 3500;
    // Proofs in a row that got no answer, and how long since the first of
    // them went out at least, after which the adapter is given up: it no
    // longer takes part in the dialogue. Every silent proof counts, whatever
    // time its caller had left, and the next command proves the link again:
    // a silent adapter is given up within about nine seconds of its first
    // silent proof, reading, or idle with a keep-alive every five seconds;
    // a link that holds every byte back for up to about nine seconds (its
    // first proof goes out some three seconds into the stall) gets back in
    // step before that.
    static constexpr int MAX_FAILED = 2;
    static constexpr uint32_t GIVE_UP_MS = 7500;
    // Periodic proofs are at least this far apart, and at least COST_SHARE
    // times the proof's usual time: a proof costs one round trip and a little
    // of the worker's own pace, so they take under 5 % of the reads however
    // slow the adapter answers them (about 1/(COST_SHARE + 1), and 50 ms in
    // INTERVAL_MS on a fast link), and no more proofs go out than that needs:
    // on a link whose proof takes 200 ms a one-behind fault that nothing else
    // shows ends within 5 s (4.8 s).
    static constexpr uint32_t INTERVAL_MS = 1250;
    static constexpr uint32_t COST_SHARE = 24;

    // Sets the command and how its answer is told, and its usual time (its
    // answer time at set-up: the first measure of its cost); an empty
    // command ends the proofs (the adapter's set-up has none). Everything
    // the proofs knew is forgotten.
    void set(ByteVector command, IsAnswer isAnswer, uint32_t usualMs, uint32_t now);
    bool active() const { return !m_command.empty(); }
    const ByteVector& command() const { return m_command; }
    bool isCommand(const ByteVector& line) const { return active() && line == m_command; }
    bool isAnswer(const ByteVector& lines) const { return active() && m_isAnswer && m_isAnswer(lines); }

    // The proof's command went out: one more answer owed.
    void written(uint32_t now);
    uint32_t writtenAt() const { return m_writtenAt; }
    int owed() const { return m_owed; }
    // Whether a proof is to write its command: none is owed, or the last one
    // went out so long ago that its answer is lost (an adapter that queues
    // commands would answer both).
    bool mustWrite(uint32_t now) const { return m_owed == 0 || now - m_writtenAt >= OWED_LOST_MS; }
    // An answer came: true when one was owed (and it is now paid).
    bool pay();
    // Answers owed from before that can no longer come (they would have come
    // ahead of a later answer, or the adapter restarted).
    void forgive(int answers);
    void forgiveAll() { m_owed = 0; }

    // The proof got its answer in `tookMs`, or none within its wait (begun
    // at `waitedFrom`).
    void answered(uint32_t tookMs, uint32_t now);
    void failed(uint32_t waitedFrom);
    int failures() const { return m_failures; }
    // Whether the adapter is to be given up (see MAX_FAILED).
    bool lost(uint32_t now) const;

    // How long its answer usually takes (0 before any is known).
    uint32_t usualMs() const { return m_times.median(); }
    uint32_t waitMs() const;
    uint32_t spacingMs() const;
    // Whether the periodic proof is due.
    bool due(uint32_t now) const { return now - m_provenAt >= spacingMs(); }

private:
    ByteVector m_command;
    IsAnswer m_isAnswer;
    vantrel::RecentMedian<uint32_t, 16> m_times;
    uint32_t m_provenAt = 0;
    uint32_t m_writtenAt = 0;
    int m_owed = 0;
    int m_failures = 0;
    uint32_t m_firstFailureAt = 0;
};

} // namespace obd
