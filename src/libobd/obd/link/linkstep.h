#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "common/recentmedian.h"
#include "obd/link/byteconversion.h"

namespace obd {

// Whether the link is in step with the adapter, and what it has seen
// lately. Every transition names the evidence that makes it; the clock
// makes none (it may raise a doubt or bound a wait, never restore trust).
//
//   InStep ──evidence──▶ Doubted ──TRUST_PROOFS clean proofs in a row──▶ InStep
//   InStep, Doubted ──lost──▶ OutOfStep ──resynced──▶ Doubted
//   any ──restart──▶ Restarted ──resynced──▶ InStep
//
// Evidence is what a link in step cannot produce (a bare prompt, STOPPED
// where no command was stopped, an answer taken while the one owed may
// still come); lost, an answer that did not come (owed, a proof's, one
// passed over that may still come). A clean proof met no evidence since the
// proof before. Beside the state, two flags, each set by what came and
// cleared by TRUST_PROOFS proofs in a row that met none of it, the last of
// them QUIET_MS after it came last:
// - copies: a message alike to one seen answered no command; while set, an
//   answer alike to one seen is proven, the latest of its command's too.
// - unasked: one alike to nothing seen did (or a copy: a frame that repeats
//   a value reads as one); while set, every answer is proven.
// Both outlast new proofs and a restart. The messages seen are those
// within the copies' reach (reachMs): answers taken, messages passed over.
class LinkStep {
public:
    static constexpr int TRUST_PROOFS = 3;
    // Twice the longest copy delay seen lately, within these bounds.
    static constexpr uint32_t REACH_MIN_MS = 500;
    static constexpr uint32_t REACH_MAX_MS = 2000;
    static constexpr uint32_t QUIET_MS = 5000;

    enum class State { InStep, Doubted, OutOfStep, Restarted };

    State state() const { return m_state; }
    bool inStep() const { return m_state == State::InStep; }
    // The link is to be proven before the next command.
    bool mustResync() const { return m_state == State::OutOfStep || m_state == State::Restarted; }
    bool copies() const { return m_copies.on; }
    bool unasked() const { return m_unasked.on; }

    // Each returns whether the state or the flag changed (logged once).
    bool evidence();
    // A copy came `delayMs` after its original (0: not known).
    bool copy(uint32_t delayMs, uint32_t now);
    bool unaskedFrame(uint32_t now) { return m_unasked.raise(now); }
    bool lost();
    void restart();
    // A proof's answer came: true when trust came back (in step, no flag).
    bool proofAnswered(uint32_t now);
    bool resynced();
    // New proofs: in step, counts afresh; what was seen and the flags stay.
    void reset();

    // What was seen: the message as it came, when, and the command it was
    // taken for (empty: passed over, or unasked).
    struct Seen {
        ByteVector message;
        uint32_t at = 0;
        ByteVector answered;
    };
    void see(const ByteVector& message, uint32_t now, const ByteVector& answered = {});
    // The latest message seen alike to `message` (null: none).
    const Seen* alike(const ByteVector& message, uint32_t now) const;
    // Whether every message seen alike to `message` answered another command
    // than `line` (and one did).
    bool onlyOthersAlike(const ByteVector& message, const ByteVector& line, uint32_t now) const;
    // The latest answer taken for a command line, and whether it was alike
    // to the one before it (a run of alike answers goes on).
    struct Latest {
        ByteVector line;
        ByteVector message;
        bool run = false;
    };
    const Latest* latest(const ByteVector& line) const;
    uint32_t reachMs() const { return std::clamp(2 * m_copyDelays.highest(), REACH_MIN_MS, REACH_MAX_MS); }
    // The longest copy delay seen lately while copies are about (0: none are).
    uint32_t copyDelayMs() const { return m_copies.on ? std::max<uint32_t>(m_copyDelays.highest(), 1) : 0; }

private:
    // One kind of evidence: whether it is about, proofs in a row without it
    // since the proof before, whether it came since the last proof, and
    // when it came last.
    struct Flag {
        bool on = false;
        int cleanProofs = 0;
        bool since = false;
        uint32_t lastAt = 0;
        // It came: true when it was not about.
        bool raise(uint32_t now);
        // A proof's answer came: true when TRUST_PROOFS in a row met none.
        bool proof();
    };

    State m_state = State::InStep;
    Flag m_evidence;
    Flag m_copies;
    Flag m_unasked;
    std::deque<Seen> m_seen;
    std::vector<Latest> m_latest;
    vantrel::RecentMedian<uint32_t, 8> m_copyDelays;
};

} // namespace obd
