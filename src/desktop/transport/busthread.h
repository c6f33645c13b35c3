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
    explicit BusThread(const char* name);
    virtual ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Starts the thread (once per object); false when the system refused it
    // (logged) or the object ran before.
    bool start();
    // Waits until the body has begun and returns true; false at once when
    // the thread was never started or the system refused to create it. A
    // created thread is waited for however late the system schedules it: a
    // loaded machine must not fail a connection, and a thread given up on
    // would still have to be joined.
    bool waitStarted();
    void requestStop();
    void join();
    bool stopRequested() const { return m_stop.load(); }

    // Test hook: called on each new bus thread before it reports that it
    // runs (with the thread's name); nullptr removes it.
    using EntryHook = void (*)(const char* name);
    static void setEntryHook(EntryHook hook);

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
    bool m_ran = false;      // start was called
    bool m_launched = false; // start was called and the system created the thread
};

} // namespace torvane
