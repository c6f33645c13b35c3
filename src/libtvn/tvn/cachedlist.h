#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tvn/fetched.h"

namespace tvn {

// A whole-list cache item: empty until a fetch stores a list (an empty list
// included, when the library read it). The item's mutex is held across the
// fetch, so concurrent callers share one request; an exception from the
// fetch leaves the item as it was and the mutex free.
template <typename T>
class CachedList {
public:
    using Value = std::vector<T>;

    enum class Refresh {
        Keep,    // a refresh whose answer is not stored leaves the earlier list
        Replace, // a refresh replaces the list whatever it answers: an answer
                 // it does not store (failed or unkept) forgets the earlier
                 // list, which is no longer what the car holds
    };

    // `fetch` returns a Fetched<Value>. `ok`, when given, is false after a
    // failed fetch and true for a read or a cached answer.
    template <typename Fetch>
    Value get(bool refresh, Fetch&& fetch, bool* ok = nullptr, Refresh scope = Refresh::Keep)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!refresh && m_value) {
            SetOk(ok, true);
            return *m_value;
        }
        Fetched<Value> answer = std::forward<Fetch>(fetch)();
        SetOk(ok, answer.outcome != FetchOutcome::Failed);
        if (answer.outcome == FetchOutcome::Read)
            m_value = answer.value;
        else if (refresh && scope == Refresh::Replace)
            m_value.reset();
        return std::move(answer.value);
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_value.reset();
    }

    bool filled()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_value.has_value();
    }

private:
    std::mutex m_lock;
    std::optional<Value> m_value;
};

} // namespace tvn
