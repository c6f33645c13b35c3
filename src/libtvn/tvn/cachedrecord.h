#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "tvn/fetched.h"

namespace tvn {

// A single-record cache item: an optional shared pointer to an immutable
// record. Held under its own mutex across the fetch, like every item.
template <typename T>
class CachedRecord {
public:
    using Value = std::shared_ptr<T>;

    // `fetch` returns a Fetched<Value>. When the answer is not stored,
    // `onUnstored` says whether the caller gets that answer or the record
    // held before.
    template <typename Fetch>
    Value get(bool refresh, Fetch&& fetch, bool* ok = nullptr, OnUnstored onUnstored = OnUnstored::ReturnAnswer)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!refresh && m_value) {
            SetOk(ok, true);
            return *m_value;
        }
        Fetched<Value> answer = std::forward<Fetch>(fetch)();
        SetOk(ok, answer.outcome != FetchOutcome::Failed);
        if (answer.outcome == FetchOutcome::Read) {
            m_value = answer.value;
            return std::move(answer.value);
        }
        if (onUnstored == OnUnstored::ReturnEarlier)
            return m_value ? *m_value : Value();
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
