#pragma once

namespace obd {

// Whether the link is in step with the adapter, and what brought it there.
// Every transition names the evidence that makes it, and the clock makes
// none: time may raise a doubt or bound a wait, never restore trust.
//
//   InStep ──evidence──▶ Doubted ──TRUST_PROOFS clean proofs in a row──▶ InStep
//   InStep, Doubted ──surplus──▶ Copies ──TRUST_PROOFS clean proofs in a row──▶ InStep
//   InStep, Doubted, Copies ──lost──▶ OutOfStep ──resynced──▶ Doubted, or Copies
//   any ──restart──▶ Restarted ──resynced──▶ InStep, or Copies
//   (in Doubted and Copies, evidence starts the count of clean proofs again)
//
// | state     | what the link does                                   | copies expected |
// |-----------|------------------------------------------------------|-----------------|
// | InStep    | takes an answer as it comes (see ElmTransport)       | no              |
// | Doubted   | proves every answer before it is taken               | no              |
// | Copies    | passes over each answer's copy in its place, before  | yes             |
// |           | the next command goes out, or settles it by a proof  |                 |
// | OutOfStep | proves the link before the next command              | as before       |
// | Restarted | proves the link before the next command              | as before       |
//
// - evidence: what a link in step cannot produce: a bare prompt, the
//   identity out of turn, different answers before one proof, STOPPED where
//   no command was stopped.
// - surplus: a second message for a command already answered (a message
//   while no command waits, another answer to the command answered before,
//   two possible answers before one proof): the adapter, or the link to it,
//   sends answers twice. Copies stay expected until proofs show them gone:
//   going out of step, or a restart of the adapter (whose link still copies),
//   forgets nothing of them.
// - lost: an answer owed did not come within its grace, a proof got no
//   answer, or an answer passed over may still come and would be taken for
//   the next command's.
// - restart: the adapter restarted; it owes nothing any more.
// - a clean proof: the proof's answer came, and nothing out of turn came
//   since the proof before it (a copy that came is not clean: copies still
//   come).
// - resynced: the proof written before the next command got its answer;
//   everything before it was dropped.
class LinkStep {
public:
    // Clean proofs in a row that bring trust back once evidence came.
    static constexpr int TRUST_PROOFS = 3;

    enum class State { InStep, Doubted, Copies, OutOfStep, Restarted };

    State state() const { return m_state; }
    bool inStep() const { return m_state == State::InStep; }
    // The link is to be proven before the next command.
    bool mustResync() const { return m_state == State::OutOfStep || m_state == State::Restarted; }
    // Each answer's copy is expected (kept while out of step or restarted).
    bool copies() const { return m_copies; }

    // Each returns whether the state changed (so the caller logs it once).
    bool evidence();
    bool surplus();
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
