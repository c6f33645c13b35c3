#pragma once

#include <vector>

namespace torvane {

// Constant lists of the program: the serial adapter's baud rates.
class IConfiguration {
public:
    virtual ~IConfiguration() = default;
    // Operation baud rates of a serial adapter.
    virtual std::vector<int> baudRates() = 0;
    // Baud rates an adapter may answer at before it is switched.
    virtual std::vector<int> initialBaudRates() = 0;
};

} // namespace torvane
