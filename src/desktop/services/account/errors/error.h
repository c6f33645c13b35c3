#pragma once

#include <string>

namespace torvane {

// Why an asynchronous call failed. Held by std::shared_ptr; callers tell the
// kinds apart by dynamic cast.
struct Error {
    virtual ~Error() = default;
    virtual std::string message() const = 0;
};

} // namespace torvane
