#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "tvn/fetched.h"

namespace tvn {

// A flag cache item: an optional bool under its own mutex, held across the
// fetch.
class CachedFlag {
public:
    // `fetch` returns a Fetched<bool>.
    template <typename Fetch>
    bool get(bool refresh, Fetch&& fetch, bool* ok = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!refresh && m_value) {
            SetOk(ok, true);
            return *m_value;
        }
        Fetched<bool> answer = std::forward<Fetch>(fetch)();
        SetOk(ok, answer.outcome != FetchOutcome::Failed);
        if (answer.outcome == FetchOutcome::Read)
            m_value = answer.value;
        return answer.value;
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
    std::optional<bool> m_value;
};

} // namespace tvn
