#pragma once

#include <cstdint>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

class IConnectionLogger;

// The GUI's face of the byte pipe: its write thread takes the bytes the
// library wants sent, its read thread hands over what the adapter sent.
class OBD_EXPORT IDataBridge {
public:
    virtual ~IDataBridge() = default;
    // Marks the pipe as no longer connected; true when this call did it.
    virtual bool invalidate() = 0;
    // Waits up to 100 ms for bytes to write; true when out holds some.
    virtual bool get(std::vector<uint8_t>& out) = 0;
    // One chunk as read from the adapter.
    virtual void set(const std::vector<uint8_t>& bytes) = 0;
    virtual void addLogger(IConnectionLogger* logger) = 0;
    virtual void removeLogger(IConnectionLogger* logger) = 0;
};

} // namespace obd
