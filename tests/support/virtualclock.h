#pragma once

#include <atomic>
#include <cstdint>

#include "obd/libobd.h"

namespace obd::test {

// A time source whose tick moves only when something sleeps on it or the test
// advances it; install with obd::SetTimeSource(&clock), restore with nullptr.
class VirtualClock : public ITimeSource {
public:
    explicit VirtualClock(uint32_t startMs = 1000)
        : m_now(startMs)
    {
    }

    uint32_t tickMs() override { return m_now.load(); }
    // Advances the tick by the sleep instead of waiting.
    void sleepMs(uint32_t milliseconds) override
    {
        m_now.fetch_add(milliseconds);
        m_slept.fetch_add(milliseconds);
        m_sleeps.fetch_add(1);
    }
    void advance(uint32_t milliseconds) { m_now.fetch_add(milliseconds); }

    // Total time and number of sleeps taken on this clock.
    uint64_t sleptMs() const { return m_slept.load(); }
    int sleeps() const { return m_sleeps.load(); }

private:
    std::atomic<uint32_t> m_now;
    std::atomic<uint64_t> m_slept{0};
    std::atomic<int> m_sleeps{0};
};

// Installs a virtual clock for the lifetime of the scope.
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(uint32_t startMs = 1000)
        : m_clock(startMs)
    {
        SetTimeSource(&m_clock);
    }
    ~ScopedVirtualClock() { SetTimeSource(nullptr); }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
    VirtualClock& clock() { return m_clock; }

private:
    VirtualClock m_clock;
};

} // namespace obd::test
