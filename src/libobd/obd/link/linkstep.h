#pragma once

namespace obd {

// Whether the link is in step with the adapter, and what brought it there.
// Every transition names the evidence that makes it, and the clock makes
// none: time may raise a doubt or bound a wait, never restore trust.
//
//   InStep ──evidence──▶ Doubted ──TRUST_PROOFS clean proofs in a row──▶ InStep
//     │                    │ ▲
//     │                    │ └──evidence: the count of clean proofs starts again
//     └─────lost──────┬────┘
//                     ▼
//                 OutOfStep ──resynced──▶ Doubted
//   any ──restart──▶ Restarted ──resynced──▶ InStep
//
// - evidence: what a link in step cannot produce: a message while no command
//   waits, a second possible answer for one command, an answer to the
//   command answered before, a copy of an earlier message, the identity out
//   of turn, a bare prompt, different answers before one proof.
// - lost: an answer owed did not come within its grace, a proof got no
//   answer, or an answer passed over may still come and would be taken for
//   the next command's.
// - restart: the adapter restarted; it owes nothing any more.
// - a clean proof: the proof's answer came, and nothing out of turn came
//   since the proof before it.
// - resynced: the proof written before the next command got its answer;
//   everything before it was dropped.
class LinkStep {
public:
    // Clean proofs in a row that bring trust back once evidence came.
    static constexpr int TRUST_PROOFS = 3;

    enum class State { InStep, Doubted, OutOfStep, Restarted };

    State state() const { return m_state; }
    bool inStep() const { return m_state == State::InStep; }
    // The link is to be proven before the next command.
    bool mustResync() const { return m_state == State::OutOfStep || m_state == State::Restarted; }
    // Copies of earlier messages were seen and proofs have not yet shown
    // them gone: a message that reads like an earlier one is taken for one.
    bool copies() const { return m_copies; }

    // Each returns whether the state changed (so the caller logs it once).
    bool evidence(bool copy);
    bool lost();
    void restart();
    // A proof's answer came: clean when no evidence came since the proof
    // before it. True when trust came back.
    bool proofAnswered();
    bool resynced();
    // A new proof command: in step, nothing known.
    void reset();

private:
    State m_state = State::InStep;
    bool m_copies = false;
    int m_cleanProofs = 0;
    bool m_evidenceSinceProof = false;
};

} // namespace obd
