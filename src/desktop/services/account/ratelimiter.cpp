/*
 * Keeps one time mark per key and compares its age with a fixed interval, all under one mutex.
 * Asking leaves the marks alone, so a caller must call markFetched itself.
 */
#include "services/account/ratelimiter.h"

#include "services/constants.h"

namespace torvane {

// Widened before multiplying, since an int would overflow above 2147483 seconds.
RateLimiter::RateLimiter(int seconds, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_timeout(std::chrono::milliseconds(static_cast<long long>(seconds) * 1000))
{
}

void RateLimiter::setClock(Clock clock)
{
    std::lock_guard lock(m_lock);
    m_clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

bool RateLimiter::shouldFetch(const std::string& key)
{
    std::lock_guard lock(m_lock);
    const auto it = m_marks.find(key);
    if (it == m_marks.end())
        return true;
    // Strictly greater: at exactly 600 s a 600 s limiter still answers false.
    return m_clock() - it->second > m_timeout;
}

void RateLimiter::markFetched(const std::string& key)
{
    std::lock_guard lock(m_lock);
    const auto now = m_clock();
    m_marks[key] = now;
    if (key == kRateLimiterAll) {
        for (auto& [name, mark] : m_marks)
            mark = now;
    }
}

void RateLimiter::reset(const std::string& key)
{
    std::lock_guard lock(m_lock);
    if (key == kRateLimiterAll) {
        m_marks.clear();
        return;
    }
    m_marks.erase(key);
    // Otherwise a caller asking for "ALL" would be held back although one key is now due.
    m_marks.erase(kRateLimiterAll);
}

RateLimiter& userDataRateLimiter()
{
    static RateLimiter limiter(600);
    return limiter;
}

} // namespace torvane
