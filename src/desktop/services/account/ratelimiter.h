#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace torvane {

// Decides whether data fetched from the web service is due to be fetched
// again: a key is due when it was never marked or when more than the interval
// has passed since its mark. The key "ALL" stands for every key. Safe to use
// from several threads.
class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The clock defaults to the monotonic clock; tests pass their own.
    explicit RateLimiter(int seconds, Clock clock = {});

    // Replaces the clock (tests drive the process-wide throttle with their own).
    void setClock(Clock clock);

    bool shouldFetch(const std::string& key);
    // Marks the key now; "ALL" also marks every key already known.
    void markFetched(const std::string& key);
    // Forgets the key; "ALL" forgets every key, any other key forgets "ALL" too.
    void reset(const std::string& key);

private:
    std::mutex m_lock;
    Clock m_clock;
    std::chrono::milliseconds m_timeout;
    std::map<std::string, std::chrono::steady_clock::time_point> m_marks;
};

// The process-wide throttle of the user data (600 s), used with the key "ALL".
RateLimiter& userDataRateLimiter();

} // namespace torvane
