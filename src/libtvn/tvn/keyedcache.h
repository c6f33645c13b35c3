#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "tvn/fetched.h"

namespace tvn {

// A keyed cache item: an ordered map from the getter's argument to its
// answer, under one mutex held across the fetch. An empty answer is never
// stored, so an entry stored earlier survives it (unless the refresh
// replaces its key whatever it answers, Refresh::Replace).
template <typename K, typename V>
class KeyedCache {
public:
    enum class Refresh {
        Key,     // a refresh replaces the one key with an answer it stores
        Replace, // a refresh replaces the one key whatever it answers: an
                 // answer it does not store (empty or failed) forgets the
                 // key's earlier entry, which is no longer what the car holds
        All,     // a refresh first forgets every key
    };

    // `fetch` returns a Fetched<V>; the answer is handed back as it came.
    template <typename Fetch>
    V get(const K& key, bool refresh, Fetch&& fetch, bool* ok = nullptr, Refresh scope = Refresh::Key)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!refresh) {
            auto found = m_values.find(key);
            if (found != m_values.end()) {
                SetOk(ok, true);
                return found->second;
            }
        }
        Fetched<V> answer = std::forward<Fetch>(fetch)();
        // Forgotten only once the fetch returned, so that a fetch that
        // throws leaves the item as it was.
        if (refresh && scope == Refresh::All)
            m_values.clear();
        SetOk(ok, answer.outcome != FetchOutcome::Failed);
        if (answer.outcome == FetchOutcome::Read && !IsEmptyAnswer(answer.value))
            m_values.insert_or_assign(key, answer.value);
        else if (refresh && scope == Refresh::Replace)
            m_values.erase(key);
        return std::move(answer.value);
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_values.clear();
    }

    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_values.size();
    }

private:
    std::mutex m_lock;
    std::map<K, V> m_values;
};

} // namespace tvn
