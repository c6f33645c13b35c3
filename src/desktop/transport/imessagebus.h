#pragma once

#include <string>

#include "transport/busresults.h"
#include "transport/ibusobserver.h"

namespace tvn {
class IDuplexBridge;
}

namespace torvane {

// A byte transport to the adapter (TCP, serial port, Bluetooth).
class IMessageBus {
public:
    virtual ~IMessageBus() = default;
    // Opens the transport and starts moving bytes between it and the bridge;
    // returns a BusOpenResult. bridge and observer must stay valid until the
    // bus is closed; observer hears a lost link from the worker threads.
    // (A tvn::ConnectionBridge is passed here.)
    virtual int open(tvn::IDuplexBridge* bridge, IBusObserver* observer) = 0;
    // The bridge has the adapter restore its defaults and reset before it
    // is set up.
    virtual bool needsAdapterReset() = 0;
    // Stops the worker threads and releases the transport; harmless when
    // not open. May run while open works on another thread: it cancels it.
    virtual void close() = 0;
    // Text of the last error the bus kept; empty when none.
    virtual std::string lastError() = 0;
};

} // namespace torvane
