#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "transport/imessagebus.h"
#include "transport/ireadablebus.h"
#include "transport/iwritablebus.h"

namespace torvane {

class ReadThread;
class WriteThread;

// The common base of the buses that own one socket or port: open connects
// the transport, starts a read and a write thread and lets the transport
// configure itself over them; close stops and joins both threads, then
// releases the transport. A concrete bus supplies connect, disconnect,
// configure, read, write, lastError and needsAdapterReset.
//
// close may run while open works on another thread (a cancelled connection
// attempt): it marks the bus closed, interrupts a pending connect, and waits
// until open has noticed and undone what it built; open re-checks the mark
// after connect, after starting the threads and after configure. So a
// descriptor is released only when no thread uses it any more. A close that
// comes before the first open began (a connection attempt cancelled before
// its bus was opened) is kept: that open then fails at once.
class SocketBus : public IMessageBus, public IReadableBus, public IWritableBus {
public:
    SocketBus();
    ~SocketBus() override;
    SocketBus(const SocketBus&) = delete;
    SocketBus& operator=(const SocketBus&) = delete;

    int open(tvn::IDuplexBridge* bridge, IBusObserver* observer) override;
    void close() override;

protected:
    // Creates and connects the socket or opens the port; returns a
    // BusOpenResult. Logs "connect" at INFO; on failure keeps the error text
    // and releases what it created.
    virtual int connect() = 0;
    // Releases the socket or port; harmless when there is none. Logs
    // "disconnect" at INFO. Never runs while a worker thread runs.
    virtual void disconnect() = 0;
    // Transport set-up over the running threads.
    virtual bool configure(tvn::IDuplexBridge* bridge) = 0;
    // Makes a pending connect return at once (called by close, under the
    // bus mutex; must not block). The mark stays until clearInterrupt.
    virtual void interruptConnect() {}
    // Forgets an earlier interruption (called by open before connect).
    virtual void clearInterrupt() {}

private:
    // NotCreated: the system refused a thread.
    enum class ThreadStart { Started, NotCreated, Closed };

    int openSteps(tvn::IDuplexBridge* bridge, IBusObserver* observer);
    ThreadStart startThreads(tvn::IDuplexBridge* bridge, IBusObserver* observer);
    // Stops both threads (both told before either is waited for), joins and
    // deletes them. Caller holds m_mutex.
    void stopThreadsLocked();

    std::unique_ptr<ReadThread> m_readThread;
    std::unique_ptr<WriteThread> m_writeThread;
    std::mutex m_mutex;
    std::condition_variable m_openDone;
    bool m_closed = false;    // close ran since open began (or since construction)
    bool m_opening = false;   // open is working
    bool m_openBegun = false; // an open began once
};

} // namespace torvane
