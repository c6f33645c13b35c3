#include "obd/link/linkproof.h"

#include <algorithm>
#include <utility>

namespace obd {

namespace {

// Whether tick `a` comes before tick `b` (the ticks wrap).
bool Before(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) < 0;
}

} // namespace

void LinkProof::set(std::vector<Command> commands, uint32_t now)
{
    *this = LinkProof();
    commands.resize(std::min<std::size_t>(commands.size(), 2));
    for (Command& command : commands) {
        Kind kind{std::move(command), {}, now, now, false};
        if (kind.command.usualMs > 0)
            kind.times.add(kind.command.usualMs);
        m_kinds.push_back(std::move(kind));
    }
    m_provenAt = now;
}

int LinkProof::answerOf(const ByteVector& lines) const
{
    for (std::size_t kind = 0; kind < m_kinds.size(); ++kind) {
        if (m_kinds[kind].command.isAnswer && m_kinds[kind].command.isAnswer(lines))
            return static_cast<int>(kind);
    }
    return -1;
}

int LinkProof::next() const
{
    if (m_kinds.size() < 2)
        return 0;
    // The cheaper alone while the other is dear, no proof's answer was
    // copied and none was silent; otherwise the kind whose answers from
    // before are over first, in turn when both are.
    const uint32_t first = m_kinds[0].times.median();
    const uint32_t second = m_kinds[1].times.median();
    if (!m_copied && m_failures == 0 && (second > 2 * first + CHEAP_MS || first > 2 * second + CHEAP_MS))
        return second > first ? 0 : 1;
    const int other = m_last == 0 ? 1 : 0;
    return Before(at(1 - other).staleUntil, at(other).staleUntil) ? 1 - other : other;
}

uint32_t LinkProof::readyAt(uint32_t linkCopyMs) const
{
    if (!active())
        return 0;
    // Once no copy of its last answer, nor a late answer of its kind, can come.
    const Kind& kind = at(next());
    const uint32_t copies = copiesMs(linkCopyMs);
    const uint32_t afterCopies = kind.answeredAt + copies;
    const uint32_t afterStale = kind.staleUntil + copies;
    return Before(afterCopies, afterStale) ? afterStale : afterCopies;
}

void LinkProof::written(int kind, uint32_t now)
{
    m_open = -1;
    m_pending = m_last = kind;
    m_writtenAt = now;
}

void LinkProof::answered(uint32_t now)
{
    Kind& kind = at(m_pending);
    // Only the identity's answer shows the adapter still there (another
    // adapter's description may read the same).
    if (m_pending == 0)
        m_failures = 0;
    m_pending = -1;
    kind.times.add(now - m_writtenAt);
    kind.answeredAt = kind.staleUntil = m_provenAt = now;
    kind.heard = true;
}

void LinkProof::stale(int kind, uint32_t now)
{
    Kind& k = at(kind);
    m_copied = true;
    // A copy of the kind's last answer: its delay bounds the others'.
    if (k.heard && Before(k.answeredAt, now) && now - k.answeredAt <= COPIES_MAX_MS) {
        m_copyDelays.add(now - k.answeredAt);
        return;
    }
    // Of an answer not heard (a proof that got none in time): its own
    // copies may still come.
    if (Before(k.staleUntil, now))
        k.staleUntil = now;
}

void LinkProof::failed(uint32_t waitedFrom)
{
    if (m_pending >= 0)
        at(m_pending).staleUntil = m_writtenAt + LATE_MS;
    m_open = std::exchange(m_pending, -1);
    if (m_failures++ == 0)
        m_firstFailureAt = waitedFrom;
}

bool LinkProof::reopen(uint32_t now)
{
    if (m_open < 0 || now - m_writtenAt >= LATE_MS)
        return false;
    m_pending = std::exchange(m_open, -1);
    return true;
}

uint32_t LinkProof::copiesMs(uint32_t linkCopyMs) const
{
    if (!m_copied && linkCopyMs == 0)
        return 0;
    const uint32_t longest = std::max(m_copyDelays.highest(), linkCopyMs);
    return std::min(longest + longest / 2 + COPIES_MARGIN_MS, COPIES_MAX_MS);
}

uint32_t LinkProof::usualMs() const
{
    return active() ? at(m_pending >= 0 ? m_pending : next()).times.median() : 0;
}

uint32_t LinkProof::spacingMs() const
{
    const uint32_t cost = usualMs();
    const uint32_t bound = ONE_BEHIND_MS > cost ? ONE_BEHIND_MS - cost : 0;
    return std::max(INTERVAL_MS, std::min(COST_SHARE * cost, bound));
}

} // namespace obd
