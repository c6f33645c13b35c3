#pragma once

#include "services/account/errors/error.h"

#include <memory>

namespace torvane {

// Outcome of an asynchronous call: the value on success, the error on failure.
template <typename T, typename E = Error>
struct Result {
    std::shared_ptr<T> value;
    std::shared_ptr<E> error;
};

} // namespace torvane
