#pragma once

#include <cstdint>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

// The library's face of the byte pipe: command text out, whole adapter
// messages (cut at the delimiter) in.
class OBD_EXPORT IDataConnection {
public:
    virtual ~IDataConnection() = default;
    // The character that ends an adapter message ('>' normally).
    virtual void setDelimiter(char delimiter) = 0;
    virtual bool isValid() const = 0;
    // Waits at most timeoutMs for the next message; on true out holds exactly
    // that message, on false out is untouched.
    virtual bool receive(std::vector<uint8_t>& out, long timeoutMs) = 0;
    // Queues the bytes for the adapter.
    virtual void send(const std::vector<uint8_t>& bytes) = 0;
    // The library gave the link up: the adapter no longer keeps to the
    // dialogue, so every later command would fail. The program's side takes
    // the connection as lost, as when its own transport breaks, and its
    // reconnect path starts. A pipe without such a side ignores it.
    virtual void giveUp() {}
};

} // namespace obd
