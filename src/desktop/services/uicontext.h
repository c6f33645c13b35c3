#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Runs functions on the GUI thread (the thread of the Qt application object)
// for an owner that gets its results on other threads. The owner keeps one by
// value; functions it posted that have not run when it is destroyed are
// skipped (and logged) instead of running against a dead object.
//
// Destroy the owner, and with it its UiContext, on the GUI thread: a posted
// function runs on that thread, so the owner cannot go away in the middle of
// one. Destroyed on another thread, a function that has already passed the
// alive check could still touch the dying owner.
class UiContext {
public:
    UiContext();
    ~UiContext();
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    // Queues the function for the GUI thread and returns at once, from any
    // thread. The function never runs inside post, also when post is called
    // on the GUI thread; functions posted by one context run in posting order.
    // Nothing but the owner's end drops a posted function: sending the
    // deferred deletions on their own (as QTest::qWait does) leaves it queued.
    void post(std::function<void()> function);

private:
    std::shared_ptr<std::atomic<bool>> m_alive;
    std::mutex m_mutex;
};
