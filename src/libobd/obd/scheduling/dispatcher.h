#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "common/cthread.h"
#include "obd/obdexport.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

// A unit of work run on the dispatcher's worker thread.
class IDispatchable {
public:
    virtual ~IDispatchable() = default;
    virtual void update(const std::shared_ptr<IObdProxy>& proxy) = 0;
};

// Callbacks of the worker thread.
class DispatcherTaskObserver {
public:
    virtual ~DispatcherTaskObserver() = default;
    // After each work item that ran.
    virtual void onItemDone() = 0;
    // After each pause of an empty queue.
    virtual void onIdle() = 0;
    // How long the next pause of an empty queue may last, in milliseconds
    // (an item or a stop ends it sooner); by default IDLE_POLL_MS.
    virtual uint32_t idlePauseMs();
};

// One worker thread and its first-in, first-out queue of weakly held items.
// The thread is started by the first successful add and ends only when the
// task is destroyed.
class DispatcherTask {
public:
    // Pause of the worker on an empty queue before each observer idle call,
    // unless the observer asks for another one.
    static constexpr uint32_t IDLE_POLL_MS = 10;

    explicit DispatcherTask(DispatcherTaskObserver* observer);
    ~DispatcherTask();
    DispatcherTask(const DispatcherTask&) = delete;
    DispatcherTask& operator=(const DispatcherTask&) = delete;

    // Queues the item, starting the worker first if it does not run yet. False
    // when the worker is not running and cannot be started (no enabled proxy,
    // or the thread was refused); the item is then not queued.
    bool add(const std::weak_ptr<IDispatchable>& item);
    void enqueue(const std::weak_ptr<IDispatchable>& item);
    void setProxy(const std::shared_ptr<IObdProxy>& proxy);
    // Makes the worker leave at its next pass and waits for it; the queued
    // items are dropped without being run. Safe to call more than once.
    void stop();

    // The worker loop.
    static void updateTask(DispatcherTask* task);

private:
    std::shared_ptr<IObdProxy> proxy() const;
    void run();

    DispatcherTaskObserver* m_observer;
    std::deque<std::weak_ptr<IDispatchable>> m_queue;
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    // The proxy can be replaced while a worker runs (a later setProxy), so it
    // has a lock of its own; the worker takes a copy for each item.
    mutable std::mutex m_proxyLock;
    std::shared_ptr<IObdProxy> m_proxy;
    std::atomic<bool> m_running{false};
    vantrel::CThread m_thread;
    std::atomic<bool> m_stop{false};
};

// The process-wide entry to the worker thread that runs every request of the
// library's services one at a time.
class OBD_EXPORT Dispatcher {
public:
    // The worker's state for one connection: the task, the keep-alive clock
    // and the keep-alive item.
    struct DispatcherImpl;

    virtual ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    static Dispatcher& getInstance();

    void setProxy(const std::shared_ptr<IObdProxy>& proxy);
    // Queues the item; false when it was not queued.
    bool update(const std::weak_ptr<IDispatchable>& item);
    // Stops the worker (waiting for the item in hand), drops the queue and
    // prepares a fresh task for the next connection.
    void cancel();

private:
    Dispatcher();

    // Guards the implementation and the kept proxy: an update never meets an
    // implementation that a cancel is replacing.
    std::mutex m_lock;
    std::unique_ptr<DispatcherImpl> m_impl;
    std::shared_ptr<IObdProxy> m_proxy;
};

} // namespace obd

// The request that keeps the vehicle link awake while nothing else is sent.
class KeepAliveDispatchable : public obd::IDispatchable {
public:
    static constexpr unsigned TIMEOUT_MS = 500;

    ~KeepAliveDispatchable() override = default;
    void update(const std::shared_ptr<obd::IObdProxy>& proxy) override;
    void cancel() { m_cancelled.store(true); }

private:
    std::atomic<bool> m_cancelled{false};
};

namespace obd {

struct Dispatcher::DispatcherImpl : public DispatcherTaskObserver {
    // Quiet time after which the worker sends a keep-alive.
    static constexpr uint32_t KEEP_ALIVE_IDLE_MS = 5000;

    DispatcherImpl();
    ~DispatcherImpl() override;

    void onItemDone() override;
    void onIdle() override;
    // With the real clock, until the keep-alive is due: an idle connection
    // then wakes the worker once in five seconds, not a hundred times a
    // second. A time source installed (a test's virtual clock) moves without
    // the worker knowing, so it is looked at every IDLE_POLL_MS.
    uint32_t idlePauseMs() override;

    DispatcherTask task;
    // Read and written on the worker thread only.
    uint32_t lastActivity = 0;
    std::shared_ptr<KeepAliveDispatchable> keepAlive;
};

} // namespace obd
