#pragma once

#include <cstdint>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

// Receives every message that passes the byte pipe, as raw bytes. Callbacks
// run on the GUI's read or write thread while the pipe's logger lock is held:
// they must not add or remove loggers, and onDataSent must not send.
class OBD_EXPORT IConnectionLogger {
public:
    virtual ~IConnectionLogger() = default;
    // Bytes taken by the transport for writing to the adapter.
    virtual void onDataSent(const std::vector<uint8_t>& bytes) = 0;
    // One adapter message, without its delimiter.
    virtual void onDataReceived(const std::vector<uint8_t>& bytes) = 0;
};

} // namespace obd
