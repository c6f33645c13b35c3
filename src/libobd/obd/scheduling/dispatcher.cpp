#include "obd/scheduling/dispatcher.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <vector>

#include "common/tracelogger.h"
#include "obd/libobd.h"

namespace obd {

uint32_t DispatcherTaskObserver::idlePauseMs()
{
    return DispatcherTask::IDLE_POLL_MS;
}

DispatcherTask::DispatcherTask(DispatcherTaskObserver* observer)
    : m_observer(observer)
    , m_thread("DispatcherTask")
{
}

DispatcherTask::~DispatcherTask()
{
    stop();
    std::lock_guard<std::mutex> lock(m_proxyLock);
    m_proxy.reset();
}

bool DispatcherTask::add(const std::weak_ptr<IDispatchable>& item)
{
    if (m_running.exchange(true)) {
        // Once the worker runs every item is queued, whatever the device's state.
        enqueue(item);
        return true;
    }
    const std::shared_ptr<IObdProxy> current = proxy();
    if (current && current->isEnabled()) {
        if (m_thread.start(&DispatcherTask::updateTask, this)) {
            enqueue(item);
            return true;
        }
        LOG_FATAL << "DispatcherTask failed to start";
    } else {
        LOG_ERROR << "Proxy not connected";
    }
    m_running.store(false);
    return false;
}

void DispatcherTask::enqueue(const std::weak_ptr<IDispatchable>& item)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back(item);
    }
    m_queueChanged.notify_one();
}

void DispatcherTask::setProxy(const std::shared_ptr<IObdProxy>& proxy)
{
    std::lock_guard<std::mutex> lock(m_proxyLock);
    m_proxy = proxy;
}

std::shared_ptr<IObdProxy> DispatcherTask::proxy() const
{
    std::lock_guard<std::mutex> lock(m_proxyLock);
    return m_proxy;
}

void DispatcherTask::stop()
{
    {
        // Set under the queue lock so that a worker about to wait sees it.
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_stop.store(true);
    }
    m_queueChanged.notify_all();
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_queueLock);
    while (!m_queue.empty())
        m_queue.pop_front();
}

void DispatcherTask::updateTask(DispatcherTask* task)
{
    task->run();
}

void DispatcherTask::run()
{
    while (!m_stop.load()) {
        std::weak_ptr<IDispatchable> front;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            if (m_queue.empty()) {
                // A queued item or a stop request ends the pause at once. The
                // pause is real time whatever clock the library reads, so a
                // virtual clock only moves the observer's view of time.
                m_queueChanged.wait_for(lock, std::chrono::milliseconds(m_observer->idlePauseMs()),
                                        [this] { return !m_queue.empty() || m_stop.load(); });
                if (m_stop.load())
                    return;
                if (m_queue.empty()) {
                    lock.unlock();
                    m_observer->onIdle();
                    continue;
                }
            }
            front = m_queue.front();
            m_queue.pop_front();
        }
        // An item whose owner let go of it is skipped without a word.
        if (std::shared_ptr<IDispatchable> item = front.lock()) {
            try {
                item->update(proxy());
            } catch (const std::exception& error) {
                LOG_FATAL << "Dispatched item failed: " << error.what();
            } catch (...) {
                LOG_FATAL << "Dispatched item failed with an unknown exception";
            }
            m_observer->onItemDone();
        }
    }
}

Dispatcher::DispatcherImpl::DispatcherImpl()
    : task(this)
    , keepAlive(std::make_shared<KeepAliveDispatchable>())
{
}

Dispatcher::DispatcherImpl::~DispatcherImpl()
{
    // A keep-alive that the worker has already taken does nothing.
    keepAlive->cancel();
    // The worker reads the keep-alive item in its idle passes, so it is
    // stopped before the item is released.
    task.stop();
    keepAlive.reset();
}

void Dispatcher::DispatcherImpl::onItemDone()
{
    lastActivity = GetTickMs();
}

uint32_t Dispatcher::DispatcherImpl::idlePauseMs()
{
    if (HasTimeSource())
        return DispatcherTask::IDLE_POLL_MS;
    const uint32_t quiet = GetTickMs() - lastActivity;
    if (quiet > KEEP_ALIVE_IDLE_MS)
        return DispatcherTask::IDLE_POLL_MS;
    // The first pause after which onIdle finds more than KEEP_ALIVE_IDLE_MS
    // of quiet.
    return std::max(DispatcherTask::IDLE_POLL_MS, KEEP_ALIVE_IDLE_MS + 1 - quiet);
}

void Dispatcher::DispatcherImpl::onIdle()
{
    const uint32_t now = GetTickMs();
    if (static_cast<uint32_t>(now - lastActivity) > KEEP_ALIVE_IDLE_MS) {
        lastActivity = now;
        task.add(keepAlive);
    }
}

Dispatcher::Dispatcher()
    : m_impl(std::make_unique<DispatcherImpl>())
{
}

Dispatcher::~Dispatcher()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_proxy.reset();
    m_impl.reset();
}

Dispatcher& Dispatcher::getInstance()
{
    static Dispatcher instance;
    return instance;
}

void Dispatcher::setProxy(const std::shared_ptr<IObdProxy>& proxy)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_proxy = proxy;
    m_impl->task.setProxy(proxy);
}

bool Dispatcher::update(const std::weak_ptr<IDispatchable>& item)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_impl->task.add(item);
}

void Dispatcher::cancel()
{
    auto fresh = std::make_unique<DispatcherImpl>();
    std::lock_guard<std::mutex> lock(m_lock);
    fresh->task.setProxy(m_proxy);
    // The old implementation is destroyed under the lock: its worker is
    // joined before any update can reach the fresh task, so items of the old
    // and the new worker never overlap.
    m_impl.swap(fresh);
    fresh.reset();
}

} // namespace obd

void KeepAliveDispatchable::update(const std::shared_ptr<obd::IObdProxy>& proxy)
{
    if (!proxy || m_cancelled.load())
        return;
    std::map<unsigned, std::vector<uint8_t>> responses;
    if (proxy->execute(std::vector<uint8_t>{0x01, 0x00}, responses, TIMEOUT_MS) != obd::TR_SUCCESS)
        LOG_ERROR << "Keep alive dispatch failed";
}
