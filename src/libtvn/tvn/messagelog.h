#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "obd/framework/messagedatamodel.h"

namespace tvn {

// The newest messages of the adapter traffic, oldest first, in a ring of
// fixed capacity: an append costs the same whether the ring is full or not,
// and once it is full every append drops the oldest message. Not locked.
//
// Every message appended gets the next number of a count that nothing
// resets, not even clear: a reader that remembers the number after the last
// message it read takes only what came since, and learns from the number of
// the oldest message kept how many of the ones it read have left the front.
class MessageLog {
public:
    using Entry = std::shared_ptr<obd::MessageDataModel>;

    // The messages numbered from `start` on, oldest first, and `oldest`, the
    // number of the oldest message the log still keeps (the number the next
    // message gets when the log is empty).
    struct Since {
        std::uint64_t oldest = 0;
        std::uint64_t start = 0;
        std::vector<Entry> messages;
    };

    explicit MessageLog(std::size_t capacity)
        : m_capacity(capacity)
    {
    }

    void append(const Entry& entry)
    {
        if (m_capacity == 0 || !entry)
            return;
        ++m_next;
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

    // The messages numbered `from` on that the log still keeps: every kept
    // message when `from` lies before the oldest, none when it is the next
    // number (or beyond).
    Since messagesSince(std::uint64_t from) const
    {
        Since since;
        since.oldest = oldestNumber();
        since.start = std::clamp(from, since.oldest, m_next);
        const std::size_t skip = static_cast<std::size_t>(since.start - since.oldest);
        since.messages.reserve(m_entries.size() - skip);
        for (std::size_t i = skip; i < m_entries.size(); ++i)
            since.messages.push_back(m_entries[(m_oldest + i) % m_entries.size()]);
        return since;
    }

    void clear()
    {
        std::vector<Entry>().swap(m_entries);
        m_oldest = 0;
    }

    std::size_t size() const { return m_entries.size(); }
    std::size_t capacity() const { return m_capacity; }
    // The number of the oldest message kept, and the one the next message gets.
    std::uint64_t oldestNumber() const { return m_next - m_entries.size(); }
    std::uint64_t nextNumber() const { return m_next; }

private:
    std::size_t m_capacity;
    std::vector<Entry> m_entries;
    std::size_t m_oldest = 0; // index of the oldest entry once the ring is full
    std::uint64_t m_next = 0; // the number the next message gets
};

} // namespace tvn
