#include "transport/busthread.h"

#include <chrono>

namespace torvane {

namespace {

std::atomic<BusThread::EntryHook> g_entryHook{nullptr};
std::atomic<int> g_createdStartWaitMs{BusThread::CREATED_START_WAIT_MS};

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

void BusThread::setCreatedStartWait(int milliseconds)
{
    g_createdStartWaitMs.store(milliseconds > 0 ? milliseconds : CREATED_START_WAIT_MS);
}

bool BusThread::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ran)
            return false;
        m_ran = true;
    }
    const bool created = m_thread->start(&BusThread::entry, this);
    std::lock_guard lock(m_mutex);
    m_created = created;
    return created;
}

void BusThread::entry(BusThread* self)
{
    if (EntryHook hook = g_entryHook.load())
        hook(self->m_thread->name());
    {
        std::lock_guard lock(self->m_mutex);
        self->m_started = true;
    }
    self->m_condition.notify_one();
    self->run();
}

bool BusThread::waitStarted()
{
    std::unique_lock lock(m_mutex);
    // With the flag as the predicate, a spurious wake-up never passes for a start.
    const int limit = m_created ? g_createdStartWaitMs.load() : START_WAIT_MS;
    return m_condition.wait_for(lock, std::chrono::milliseconds(limit), [this] { return m_started; });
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
