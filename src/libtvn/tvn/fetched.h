#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace tvn {

// How a fetch ended, as far as a cache cares.
enum class FetchOutcome {
    // The library read the answer: it is stored (a keyed item stores it only
    // when it is not empty).
    Read,
    // The library answered, but the answer is not worth keeping (it cannot
    // tell "nothing there" from "not read"): returned, not stored, no failure.
    Unkept,
    // The read failed: returned, never stored, and reported as a failure.
    Failed,
};

// One answer of a library call together with how the call went.
template <typename V>
struct Fetched {
    V value;
    FetchOutcome outcome = FetchOutcome::Read;
};

// What a cache does when a fetch was not stored.
enum class OnUnstored {
    ReturnAnswer,  // hand back the answer as the library gave it
    ReturnEarlier, // hand back what the item held before the fetch
};

// Whether an answer counts as empty: no elements, or no record.
template <typename T>
bool IsEmptyAnswer(const std::vector<T>& value)
{
    return value.empty();
}

template <typename T>
bool IsEmptyAnswer(const std::shared_ptr<T>& value)
{
    return !value;
}

template <typename T>
bool IsEmptyAnswer(const std::optional<T>& value)
{
    return !value.has_value();
}

inline void SetOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace tvn
