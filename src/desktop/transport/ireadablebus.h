#pragma once

#include <cstdint>
#include <vector>

namespace torvane {

// The receiving side of a bus, called in a loop by its read thread.
class IReadableBus {
public:
    virtual ~IReadableBus() = default;
    // Waits for bytes within the bus's own limit and appends them to out.
    // Returns a BusReadResult.
    virtual int read(std::vector<uint8_t>& out) = 0;
};

} // namespace torvane
