/*
 * Keeps a small state machine that says how far the adapter's answers can be trusted, along with a
 * short memory of the messages behind that judgement. Evidence, copies and unasked frames lower
 * trust at once, while proofAnswered raises it only after a run of clean proofs. A proof alone
 * does not lift the out-of-step or restarted state; resynced does. What see records is what alike,
 * onlyOthersAlike and latest search.
 */
#include "obd/link/linkstep.h"

#include <utility>

namespace obd {

namespace {

// Commands whose latest answer is kept.
constexpr std::size_t LATEST_LINES = 32;

} // namespace

bool LinkStep::Flag::raise(uint32_t now)
{
    lastAt = now;
    since = true;
    cleanProofs = 0;
    return !std::exchange(on, true);
}

bool LinkStep::Flag::proof()
{
    // The first proof after a raise only closes the interval in which it came and counts 0, so
    // with TRUST_PROOFS at 3 it is the fourth proof that returns true.
    cleanProofs = since ? 0 : cleanProofs + 1;
    since = false;
    return cleanProofs >= TRUST_PROOFS;
}

bool LinkStep::evidence()
{
    // Raised before the state is tested, so evidence met while already doubted still restarts the
    // count. The tick is 0 because no quiet time is asked of this flag.
    m_evidence.raise(0);
    if (m_state != State::InStep)
        return false;
    m_state = State::Doubted;
    return true;
}

bool LinkStep::copy(uint32_t delayMs, uint32_t now)
{
    if (delayMs > 0)
        m_copyDelays.add(delayMs);
    // What reads like a copy may be an unasked frame that repeats a value.
    m_unasked.cleanProofs = 0;
    return m_copies.raise(now);
}

bool LinkStep::lost()
{
    m_evidence.cleanProofs = 0;
    if (mustResync())
        return false;
    m_state = State::OutOfStep;
    return true;
}

void LinkStep::restart()
{
    m_evidence.cleanProofs = 0;
    m_state = State::Restarted;
}

bool LinkStep::proofAnswered(uint32_t now)
{
    const bool doubted = m_state == State::Doubted || m_copies.on || m_unasked.on;
    // proof() stands first so that the count advances in every state; behind the state test,
    // short-circuiting would skip it.
    if (m_evidence.proof() && m_state == State::Doubted)
        m_state = State::InStep;
    if (m_copies.proof() && now - m_copies.lastAt >= QUIET_MS)
        m_copies.on = false;
    if (m_unasked.proof() && now - std::max(m_copies.lastAt, m_unasked.lastAt) >= QUIET_MS)
        m_unasked.on = false;
    return doubted && m_state == State::InStep && !m_copies.on && !m_unasked.on;
}

bool LinkStep::resynced()
{
    if (!mustResync())
        return false;
    // After a restart nothing from before can come; otherwise what was owed
    // still may, and answers are proven until proofs show it gone.
    m_state = m_state == State::Restarted ? State::InStep : State::Doubted;
    m_evidence.cleanProofs = 0;
    // With this cleared the very next proof counts as 1, so three proofs after a resync can end
    // the doubt instead of four.
    m_evidence.since = false;
    return true;
}

void LinkStep::reset()
{
    m_state = State::InStep;
    for (Flag* flag : {&m_evidence, &m_copies, &m_unasked}) {
        flag->cleanProofs = 0;
        flag->since = false;
    }
}

void LinkStep::see(const ByteVector& message, uint32_t now, const ByteVector& answered)
{
    const uint32_t reach = reachMs();
    while (!m_seen.empty() && now - m_seen.front().at > reach)
        m_seen.pop_front();
    m_seen.push_back({message, now, answered});
    if (answered.empty())
        return;
    auto it = std::find_if(m_latest.begin(), m_latest.end(), [&](const Latest& l) { return l.line == answered; });
    if (it != m_latest.end()) {
        it->run = it->message == message;
        it->message = message;
        return;
    }
    // An update leaves an entry in its place, so a 33rd command line evicts the one recorded
    // first, not the one unused longest.
    if (m_latest.size() == LATEST_LINES)
        m_latest.erase(m_latest.begin());
    m_latest.push_back({answered, message, false});
}

const LinkStep::Seen* LinkStep::alike(const ByteVector& message, uint32_t now) const
{
    const uint32_t reach = reachMs();
    for (auto it = m_seen.rbegin(); it != m_seen.rend() && now - it->at <= reach; ++it) {
        if (it->message == message)
            return &*it;
    }
    return nullptr;
}

bool LinkStep::onlyOthersAlike(const ByteVector& message, const ByteVector& line, uint32_t now) const
{
    const uint32_t reach = reachMs();
    bool other = false;
    for (auto it = m_seen.rbegin(); it != m_seen.rend() && now - it->at <= reach; ++it) {
        if (it->message != message)
            continue;
        if (it->answered == line)
            return false;
        // A message that was passed over has an empty command and does not count as another's
        // answer.
        other = other || !it->answered.empty();
    }
    return other;
}

// The pointer leads into the vector, so the next see may change or invalidate it.
const LinkStep::Latest* LinkStep::latest(const ByteVector& line) const
{
    const auto it = std::find_if(m_latest.begin(), m_latest.end(), [&](const Latest& l) { return l.line == line; });
    return it == m_latest.end() ? nullptr : &*it;
}

} // namespace obd
