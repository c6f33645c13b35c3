#include "obd/link/linkproof.h"

#include <algorithm>
#include <utility>

namespace obd {

void LinkProof::set(ByteVector command, IsAnswer isAnswer, uint32_t usualMs, uint32_t now)
{
    m_command = std::move(command);
    m_isAnswer = std::move(isAnswer);
    m_times.clear();
    if (usualMs > 0)
        m_times.add(usualMs);
    m_provenAt = now;
    m_owed = 0;
    m_failures = 0;
}

void LinkProof::written(uint32_t now)
{
    m_owed = std::min(m_owed + 1, MAX_OWED);
    m_writtenAt = now;
}

bool LinkProof::pay()
{
    if (m_owed == 0)
        return false;
    --m_owed;
    return true;
}

void LinkProof::forgive(int answers)
{
    m_owed = std::max(0, m_owed - answers);
}

void LinkProof::answered(uint32_t tookMs, uint32_t now)
{
    m_times.add(tookMs);
    m_provenAt = now;
    m_failures = 0;
}

void LinkProof::failed(uint32_t waitedFrom)
{
    if (m_failures++ == 0)
        m_firstFailureAt = waitedFrom;
}

bool LinkProof::lost(uint32_t now) const
{
    return m_failures >= MAX_FAILED && now - m_firstFailureAt >= GIVE_UP_MS;
}

uint32_t LinkProof::waitMs() const
{
    return std::clamp(2 * m_times.median(), WAIT_MS, MAX_WAIT_MS);
}

uint32_t LinkProof::spacingMs() const
{
    return std::max(INTERVAL_MS, COST_SHARE * m_times.median());
}

} // namespace obd
