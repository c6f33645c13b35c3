#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace torvane::test {

// A FIFO at a path, for a test of code that must never wait on one: opening
// a FIFO to read waits until something opens it to write. Should the code
// still wait when the deadline has passed, the watchdog opens the FIFO to
// write and closes it again, again and again until it is destroyed: the
// wait ends (the reader meets an empty file), the test goes on to fail on
// fired() instead of hanging.
class FifoWatchdog {
public:
    FifoWatchdog(std::string path, std::chrono::milliseconds deadline = std::chrono::seconds(5));
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Whether the FIFO was made.
    bool made() const { return m_made; }
    // Whether the deadline passed with a reader waiting on the FIFO.
    bool fired() const;

private:
    void watch(std::chrono::milliseconds deadline);

    const std::string m_path;
    bool m_made = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace torvane::test
