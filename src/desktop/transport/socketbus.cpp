/*
 * Runs the open and close sequence shared by the buses, with the transport's own steps left to
 * virtual methods. open connects, starts both threads and configures over them, mostly without the
 * mutex, so that close can get in from another thread. close sets m_closed, which open checks
 * between its steps, and waits for open to finish before it tears anything down.
 */
#include "transport/socketbus.h"

#include "common/tracelogger.h"
#include "transport/readthread.h"
#include "transport/writethread.h"
#include "tvn/iduplexbridge.h"

namespace torvane {

SocketBus::SocketBus() = default;

SocketBus::~SocketBus()
{
    m_writeThread.reset();
    m_readThread.reset();
}

int SocketBus::open(tvn::IDuplexBridge* bridge, IBusObserver* observer)
{
    {
        std::lock_guard lock(m_mutex);
        // Opened again while open: the old link goes first, so no thread is
        // left running on a descriptor that connect replaces.
        if (m_readThread || m_writeThread) {
            stopThreadsLocked();
            disconnect();
        }
        // A close that came before the first open began cancelled the
        // attempt: it is honoured here rather than forgotten.
        const bool cancelled = !m_openBegun && m_closed;
        // Set even when this open is refused, so an early close cancels one attempt only and the
        // next open goes ahead.
        m_openBegun = true;
        if (cancelled) {
            LOG_INFO << "Open cancelled before it began";
            return BUS_OPEN_FAILED;
        }
        // Done under the mutex together with the flags: a close that follows interrupts after this
        // clearing, so its mark is not wiped out.
        clearInterrupt();
        m_closed = false;
        m_opening = true;
    }
    const int result = openSteps(bridge, observer);
    {
        std::lock_guard lock(m_mutex);
        m_opening = false;
    }
    m_openDone.notify_all();
    return result;
}

int SocketBus::openSteps(tvn::IDuplexBridge* bridge, IBusObserver* observer)
{
    const int connected = connect();
    if (connected != BUS_OPEN_OK)
        return connected;
    {
        std::lock_guard lock(m_mutex);
        // A close may arrive just as connect succeeds, too late to interrupt it; the flag still
        // catches it.
        if (m_closed) {
            disconnect();
            return BUS_OPEN_FAILED;
        }
    }

    if (startThreads(bridge, observer) != ThreadStart::Started) {
        std::lock_guard lock(m_mutex);
        disconnect();
        return BUS_OPEN_THREADS_NOT_STARTED;
    }

    const bool configured = configure(bridge);
    std::lock_guard lock(m_mutex);
    if (!configured)
        LOG_ERROR << "Configure failed";
    // The mutex is held from this check to the return. A close that comes later finds both threads
    // in the members and stops them itself.
    if (!configured || m_closed) {
        stopThreadsLocked();
        disconnect();
        return BUS_OPEN_FAILED;
    }
    return BUS_OPEN_OK;
}

SocketBus::ThreadStart SocketBus::startThreads(tvn::IDuplexBridge* bridge, IBusObserver* observer)
{
    auto writeThread = std::make_unique<WriteThread>(this, bridge, observer);
    writeThread->start();
    auto readThread = std::make_unique<ReadThread>(this, bridge, observer);
    readThread->start();

    const bool started = writeThread->waitStarted() && readThread->waitStarted();
    {
        std::lock_guard lock(m_mutex);
        // The threads become members only if both started and no close came in; otherwise they are
        // still local and are stopped and joined below, without the mutex.
        if (started && !m_closed) {
            m_writeThread = std::move(writeThread);
            m_readThread = std::move(readThread);
            return ThreadStart::Started;
        }
    }
    if (!started)
        LOG_ERROR << "Failed to start threads on time";
    writeThread->requestStop();
    readThread->requestStop();
    writeThread->join();
    writeThread.reset();
    readThread->join();
    readThread.reset();
    return started ? ThreadStart::Closed : ThreadStart::NotCreated;
}

void SocketBus::close()
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    interruptConnect();
    // The wait releases the mutex, which open needs in order to see m_closed and finish.
    m_openDone.wait(lock, [this] { return !m_opening; });
    stopThreadsLocked();
    disconnect();
}

void SocketBus::stopThreadsLocked()
{
    if (m_readThread)
        m_readThread->requestStop();
    if (m_writeThread)
        m_writeThread->requestStop();
    if (m_readThread) {
        m_readThread->requestStop();
        m_readThread->join();
        m_readThread.reset();
    }
    if (m_writeThread) {
        m_writeThread->requestStop();
        m_writeThread->join();
        m_writeThread.reset();
    }
}

} // namespace torvane
