#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "obd/framework/messagedatamodel.h"

namespace tvn {

// The newest messages of the adapter traffic, oldest first, in a ring of
// fixed capacity: an append costs the same whether the ring is full or not,
// and once it is full every append drops the oldest message. Not locked.
class MessageLog {
public:
    using Entry = std::shared_ptr<obd::MessageDataModel>;

    explicit MessageLog(std::size_t capacity)
        : m_capacity(capacity)
    {
    }

    void append(const Entry& entry)
    {
        if (m_capacity == 0)
            return;
        if (m_entries.size() < m_capacity) {
            m_entries.push_back(entry);
            return;
        }
        m_entries[m_oldest] = entry;
        m_oldest = (m_oldest + 1) % m_capacity;
    }

    std::vector<Entry> messages() const
    {
        std::vector<Entry> copy;
        copy.reserve(m_entries.size());
        copy.insert(copy.end(), m_entries.begin() + static_cast<std::ptrdiff_t>(m_oldest), m_entries.end());
        copy.insert(copy.end(), m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(m_oldest));
        return copy;
    }

    void clear()
    {
        std::vector<Entry>().swap(m_entries);
        m_oldest = 0;
    }

    std::size_t size() const { return m_entries.size(); }
    std::size_t capacity() const { return m_capacity; }

private:
    std::size_t m_capacity;
    std::vector<Entry> m_entries;
    std::size_t m_oldest = 0; // index of the oldest entry once the ring is full
};

} // namespace tvn
