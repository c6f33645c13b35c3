#pragma once

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "common/tracelogger.h"

namespace vantrel {

template <typename E>
class IEventListener {
public:
    virtual ~IEventListener() = default;
    virtual void onEvent(const E& event) = 0;
};

template <typename E, typename L = IEventListener<E>>
class IEventProducer {
public:
    virtual ~IEventProducer() = default;
    virtual void addListener(L* listener) = 0;
    virtual void removeListener(L* listener) = 0;
};

// Delivers typed events to listeners in the order they were added. Notifying
// holds the lock in shared mode while the listeners run, so a listener must
// not add or remove listeners of the same producer from inside onEvent.
template <typename E, typename L = IEventListener<E>>
class EventProducer : public virtual IEventProducer<E, L> {
public:
    EventProducer() = default;
    ~EventProducer() override = default;
    EventProducer(const EventProducer&) = delete;
    EventProducer& operator=(const EventProducer&) = delete;

    void addListener(L* listener) override
    {
        std::unique_lock lock(m_lock);
        m_listeners.push_back(listener);
    }

    void removeListener(L* listener) override
    {
        std::unique_lock lock(m_lock);
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    }

protected:
    void notify(const E& event)
    {
        std::shared_lock lock(m_lock);
        for (L* listener : m_listeners) {
            try {
                listener->onEvent(event);
            } catch (...) {
                LOG_FATAL << "Listener threw an exception";
                break;
            }
        }
    }

private:
    std::shared_mutex m_lock;
    std::vector<L*> m_listeners;
};

} // namespace vantrel
