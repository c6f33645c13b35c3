#include "obd/link/linkstep.h"

namespace obd {

bool LinkStep::evidence()
{
    m_cleanProofs = 0;
    m_evidenceSinceProof = true;
    if (m_state != State::InStep)
        return false;
    m_state = State::Doubted;
    return true;
}

bool LinkStep::surplus()
{
    evidence();
    m_copies = true;
    if (mustResync() || m_state == State::Copies)
        return false;
    m_state = State::Copies;
    return true;
}

bool LinkStep::lost()
{
    m_cleanProofs = 0;
    if (mustResync())
        return false;
    m_state = State::OutOfStep;
    return true;
}

void LinkStep::restart()
{
    m_cleanProofs = 0;
    m_state = State::Restarted;
}

bool LinkStep::proofAnswered()
{
    m_cleanProofs = m_evidenceSinceProof ? 0 : m_cleanProofs + 1;
    m_evidenceSinceProof = false;
    if ((m_state != State::Doubted && m_state != State::Copies) || m_cleanProofs < TRUST_PROOFS)
        return false;
    m_state = State::InStep;
    m_copies = false;
    m_cleanProofs = 0;
    return true;
}

bool LinkStep::resynced()
{
    if (!mustResync())
        return false;
    // After a restart nothing from before can come; otherwise what was owed
    // still may, and answers are proven until proofs show it gone. Copies
    // come from the link as much as from the chip: they are still expected.
    if (m_copies)
        m_state = State::Copies;
    else
        m_state = m_state == State::Restarted ? State::InStep : State::Doubted;
    m_cleanProofs = 0;
    return true;
}

void LinkStep::reset()
{
    m_state = State::InStep;
    m_copies = false;
    m_cleanProofs = 0;
    m_evidenceSinceProof = false;
}

} // namespace obd
