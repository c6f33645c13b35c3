/*
 * Runs a worker body once and lets the owner wait until it begins. start launches the thread,
 * entry sets the started flag and wakes waitStarted, then calls run. The mutex guards these flags;
 * the stop flag is atomic.
 */
#include "transport/busthread.h"

namespace torvane {

namespace {

std::atomic<BusThread::EntryHook> g_entryHook{nullptr};

} // namespace

BusThread::BusThread(const char* name)
    : m_thread(std::make_unique<vantrel::CThread>(name))
{
}

BusThread::~BusThread() = default;

void BusThread::setEntryHook(EntryHook hook)
{
    g_entryHook.store(hook);
}

bool BusThread::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ran)
            return false;
        m_ran = true;
        // Set before the launch, so a concurrent waitStarted blocks instead of returning false
        // early; a refused launch takes it back.
        m_launched = true;
    }
    if (m_thread->start(&BusThread::entry, this))
        return true;
    {
        std::lock_guard lock(m_mutex);
        m_launched = false;
    }
    // Releases a waiter that saw the launched flag before the refusal.
    m_condition.notify_all();
    return false;
}

void BusThread::entry(BusThread* self)
{
    if (EntryHook hook = g_entryHook.load())
        hook(self->m_thread->name());
    {
        std::lock_guard lock(self->m_mutex);
        self->m_started = true;
    }
    self->m_condition.notify_all();
    self->run();
}

bool BusThread::waitStarted()
{
    std::unique_lock lock(m_mutex);
    // With the flags as the predicate, a spurious wake-up never passes for a start.
    m_condition.wait(lock, [this] { return m_started || !m_launched; });
    return m_started;
}

void BusThread::requestStop()
{
    m_stop.exchange(true);
}

void BusThread::join()
{
    m_thread->join();
}

} // namespace torvane
