#pragma once

#include <memory>

namespace torvane {

// Listener of a live data: told on the GUI thread of every value posted, an
// empty pointer meaning no value.
template <typename T>
class LiveDataObserver {
public:
    virtual ~LiveDataObserver() = default;
    virtual void onChanged(const std::shared_ptr<T>& value) = 0;
};

} // namespace torvane
