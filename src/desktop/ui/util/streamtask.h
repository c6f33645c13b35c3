#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace torvane {

// The stop flag of one streaming pool task of a live-data page (its
// generation tells the newest task from older ones); stop wakes the pause a
// task takes after a pass that read nothing.
class StreamTask {
public:
    static constexpr std::chrono::milliseconds IDLE_PAUSE{100};

    explicit StreamTask(int generation)
        : generation(generation)
    {
    }

    bool running() const { return m_running.load(); }
    void stop()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running.store(false);
        m_wake.notify_all();
    }
    // Waits the idle pause, or less when stopped meanwhile.
    void pause()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_wake.wait_for(guard, IDLE_PAUSE, [this] { return !m_running.load(); });
    }

    const int generation;

private:
    std::atomic<bool> m_running{true};
    std::mutex m_lock;
    std::condition_variable m_wake;
};

} // namespace torvane
