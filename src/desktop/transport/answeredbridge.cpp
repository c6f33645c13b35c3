/*
 * Passes traffic through to the inner bridge while counting carriage returns going out against
 * bytes coming in. The read and write threads share two atomics, and exchanging the silent flag
 * reports each change once.
 */
#include "transport/answeredbridge.h"

#include <algorithm>
#include <utility>

namespace torvane {

AnsweredBridge::AnsweredBridge(tvn::IDuplexBridge* inner, std::function<void(bool answering)> onChange)
    : m_inner(inner)
    , m_onChange(std::move(onChange))
{
}

bool AnsweredBridge::isValid() const
{
    return m_inner->isValid();
}

std::shared_ptr<obd::IDataConnection> AnsweredBridge::getConnection() const
{
    return m_inner->getConnection();
}

bool AnsweredBridge::read(std::vector<uint8_t>& out)
{
    const bool got = m_inner->read(out);
    if (!got)
        return got;
    const int commands = static_cast<int>(std::count(out.begin(), out.end(), uint8_t('\r')));
    if (commands == 0)
        return got;
    // The commands before these went unanswered if the count is still up.
    const int before = m_unanswered.fetch_add(commands);
    // Tests the count before this read: single commands see 0, 1, 2, then the fourth sees 3 and
    // reports silence.
    if (before >= kUnansweredLimit && !m_silent.exchange(true) && m_onChange)
        m_onChange(false);
    return got;
}

bool AnsweredBridge::isGivenUp() const
{
    return m_inner->isGivenUp();
}

void AnsweredBridge::write(const std::vector<uint8_t>& bytes)
{
    // An empty write is no answer, so it leaves the count alone.
    if (!bytes.empty()) {
        m_unanswered.store(0);
        if (m_silent.exchange(false) && m_onChange)
            m_onChange(true);
    }
    m_inner->write(bytes);
}

} // namespace torvane
