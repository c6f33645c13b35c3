#pragma once

#include <memory>

namespace torvane {

// Listener of a store of records of type T: told after a record was stored
// (the record) or removed (an empty pointer).
template <typename T>
class DaoObserver {
public:
    virtual ~DaoObserver() = default;
    virtual void onChanged(const std::shared_ptr<T>& value) = 0;
};

} // namespace torvane
