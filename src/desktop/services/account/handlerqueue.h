#pragma once

#include "common/tracelogger.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace torvane {

// A fixed ring of elements: one slot always stays free, so a queue of
// capacity n holds at most n - 1 elements. The indices follow the
// single-producer, single-consumer discipline; callers that share a queue
// between more threads guard it themselves.
template <typename T>
class HandlerQueue {
public:
    explicit HandlerQueue(int capacity)
        : m_capacity(capacity > 1 ? capacity : 2)
        , m_slots(static_cast<std::size_t>(m_capacity))
    {
    }

    // Appends a copy; false (and a FATAL line) when the queue is full.
    bool push(const T& element)
    {
        const std::size_t write = m_write.load(std::memory_order_acquire);
        const std::size_t next = (write + 1) % static_cast<std::size_t>(m_capacity);
        if (next == m_read.load(std::memory_order_acquire)) {
            LOG_FATAL << "Update queue full";
            return false;
        }
        m_slots[write] = element;
        m_write.store(next, std::memory_order_release);
        return true;
    }

    // Takes the oldest element; false when the queue is empty.
    bool pop(T& out)
    {
        const std::size_t read = m_read.load(std::memory_order_acquire);
        if (read == m_write.load(std::memory_order_acquire))
            return false;
        out = std::move(m_slots[read]);
        m_slots[read] = T();
        m_read.store((read + 1) % static_cast<std::size_t>(m_capacity), std::memory_order_release);
        return true;
    }

private:
    const int m_capacity;
    std::atomic<std::size_t> m_write{0};
    std::atomic<std::size_t> m_read{0};
    std::vector<T> m_slots;
};

} // namespace torvane
