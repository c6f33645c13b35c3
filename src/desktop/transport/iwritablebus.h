#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvane {

// The sending side of a bus, called by its write thread.
class IWritableBus {
public:
    virtual ~IWritableBus() = default;
    // Writes all bytes of data, each chunk within the bus's own limit.
    // Returns a BusWriteResult; written tells how many leading bytes of data
    // went out (all of them on success), so that a retry after a time-out
    // sends only the rest.
    virtual int write(const std::vector<uint8_t>& data, std::size_t& written) = 0;
};

} // namespace torvane
