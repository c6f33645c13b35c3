#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/cthread.h"

namespace torvane {

// A named worker thread of a bus, used for one run: start, a handshake that
// tells the owner the body has begun, and a stop flag that ends the loop.
// Owners call requestStop and join before deleting it.
class BusThread {
public:
    // Longest wait of waitStarted for a thread the system refused to create,
    // in milliseconds.
    static constexpr int START_WAIT_MS = 100;
    // Longest wait for a thread the system did create: it runs as soon as it
    // is scheduled, which on a busy machine can take longer than
    // START_WAIT_MS; being late is no failure to start.
    static constexpr int CREATED_START_WAIT_MS = 10000;

    explicit BusThread(const char* name);
    virtual ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Starts the thread (once per object); false when the system refused it
    // (logged) or the object ran before.
    bool start();
    // True when the body has begun; false when it did not within 100 ms of a
    // refused start, or within CREATED_START_WAIT_MS of a created thread.
    bool waitStarted();
    void requestStop();
    void join();
    bool stopRequested() const { return m_stop.load(); }

    // Test hook: called on each new bus thread before it reports that it
    // runs (with the thread's name); nullptr removes it.
    using EntryHook = void (*)(const char* name);
    static void setEntryHook(EntryHook hook);
    // Test hook: the wait for a created thread, in milliseconds; 0 restores
    // CREATED_START_WAIT_MS.
    static void setCreatedStartWait(int milliseconds);

protected:
    virtual void run() = 0;
    // Sets the stop flag; true only when this call set it. A worker thread
    // reports a lost link only then, so it reports once and never after its
    // owner asked it to stop.
    bool claimStop() { return !m_stop.exchange(true); }

private:
    static void entry(BusThread* self);

    std::atomic<bool> m_stop{false};
    std::unique_ptr<vantrel::CThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_started = false;
    bool m_ran = false;     // start was called
    bool m_created = false; // and the system made the thread
};

} // namespace torvane
