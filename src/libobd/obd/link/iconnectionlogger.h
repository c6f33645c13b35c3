#pragma once

#include <cstdint>
#include <vector>

#include "obd/obdexport.h"

namespace obd {

// Receives every message that passes the byte pipe, as raw bytes.
//
// What a logger may rely on, for each pipe it is added to:
// - The callbacks run on the GUI's write thread (onDataSent) and read thread
//   (onDataReceived), one at a time: the pipe never calls two of them at
//   once. A logger added to several pipes at once is called by each of
//   them, possibly at the same time.
// - The calls follow the traffic: sent blocks in the order they were taken
//   for writing, each before it is written, so an answer is always reported
//   after the bytes it answers; messages in the order they arrived, each
//   before whatever the library sends after reading it.
// - Once removeLogger has returned, the pipe calls the logger no more, also
//   when a callback removed it (itself or another logger, directly or
//   through the connection manager): the delivery under way skips it.
//
// A callback may use the pipe's library side (send, receive, setDelimiter,
// isValid) and add or remove loggers: no other lock of the pipe is held while
// it runs. A logger added from a callback is called from the next message
// on. It must not call the pipe's get or set; the pipe ignores such a call
// and logs an error. Callbacks should return quickly and must not wait for
// traffic: the other thread's callbacks wait for them, so a message cannot be
// queued for receive while an onDataSent waits for one.
class OBD_EXPORT IConnectionLogger {
public:
    virtual ~IConnectionLogger() = default;
    // Bytes taken by the transport for writing to the adapter.
    virtual void onDataSent(const std::vector<uint8_t>& bytes) = 0;
    // One adapter message, without its delimiter.
    virtual void onDataReceived(const std::vector<uint8_t>& bytes) = 0;
};

} // namespace obd
