#pragma once

// Helpers for the dispatcher and fetch tests: a virtual clock that tells how
// often it was read and can hold sleeping threads, a gate, and bounded waits
// for what another thread does.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "logcapture.h"
#include "obd/libobd.h"

namespace dispatchtesting {

// Waits (real time, bounded) until the condition holds.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Log lines of the level that begin with the text.
inline int countAt(const obd::test::LogCapture& log, int level, const std::string& prefix)
{
    int n = 0;
    for (const auto& entry : log.entries())
        n += entry.level == level && entry.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Threads of this process.
inline int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Thread count once threads that were just joined have left the kernel's list.
inline int settledThreadCount()
{
    // A sanitizer runtime starts a helper thread with the first thread the
    // process makes; one made here keeps it out of later counts.
    std::thread([] {}).join();
    int last = threadCount();
    for (int same = 0; same < 3;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = threadCount();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// Runs a call on its own thread and tells when that thread sleeps in the
// kernel, that is when the call waits for something (a join, a lock).
class BlockingCall {
public:
    explicit BlockingCall(std::function<void()> call)
        : m_thread([this, call] {
            m_tid.store(gettid());
            call();
            m_done.store(true);
        })
    {
    }
    ~BlockingCall() { join(); }

    bool waitUntilBlocked()
    {
        return waitFor([this] { return m_done.load() || sleeping(); });
    }
    bool done() const { return m_done.load(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool sleeping() const
    {
        const pid_t tid = m_tid.load();
        if (tid == 0)
            return false;
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() &&
               (text[close + 2] == 'S' || text[close + 2] == 'D');
    }

    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Virtual clock: time moves only when a test (or a sleeping thread) moves it.
// Each read is counted, so a test can wait until another thread has looked
// at the clock after it was moved.
class ReadCountingClock : public obd::ITimeSource {
public:
    explicit ReadCountingClock(uint32_t start)
        : m_now(start)
    {
    }

    uint32_t tickMs() override
    {
        const uint32_t now = m_now.load();
        m_reads.fetch_add(1);
        return now;
    }
    // A sleep moves the clock by its length; while sleeps are held it first
    // waits until they are released.
    void sleepMs(uint32_t milliseconds) override
    {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_sleeps.push_back(milliseconds);
            m_released.wait(lock, [this] { return !m_hold; });
        }
        m_now.fetch_add(milliseconds);
    }
    void holdSleeps()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hold = true;
    }
    void releaseSleeps()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_hold = false;
        }
        m_released.notify_all();
    }

    void set(uint32_t now) { m_now.store(now); }
    void advance(uint32_t milliseconds) { m_now.fetch_add(milliseconds); }
    uint32_t now() const { return m_now.load(); }

    // Waits until the clock has been read `count` more times than now: at
    // least count - 1 of those reads saw the time as it is at this call.
    bool waitForReads(int count)
    {
        const long target = m_reads.load() + count;
        return waitFor([&] { return m_reads.load() >= target; });
    }

    std::vector<uint32_t> sleeps() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sleeps;
    }

private:
    std::atomic<uint32_t> m_now;
    std::atomic<long> m_reads{0};
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    bool m_hold = false;
    std::vector<uint32_t> m_sleeps;
};

// Installs a virtual clock for the life of the object.
class ScopedClock {
public:
    explicit ScopedClock(uint32_t start)
        : clock(start)
    {
        obd::SetTimeSource(&clock);
    }
    ~ScopedClock() { obd::SetTimeSource(nullptr); }
    ReadCountingClock clock;
};

// A gate that one thread waits at until another opens it.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace dispatchtesting
