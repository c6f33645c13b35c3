/*
 * Moves bytes from the bus to the sink, one read per pass, until a stop is requested; a lost
 * connection goes to the observer through reportLoss.
 */
#include "transport/readthread.h"

#include <vector>

#include "common/tracelogger.h"
#include "transport/busresults.h"
#include "tvn/iwritablebridge.h"

namespace torvane {

namespace {

vantrel::NullDebugStream readDebug;

} // namespace

ReadThread::ReadThread(IReadableBus* bus, tvn::IWritableBridge* sink, IBusObserver* observer)
    : BusThread("ReadThread")
    , m_bus(bus)
    , m_sink(sink)
    , m_observer(observer)
{
}

void ReadThread::run()
{
    if (stopRequested())
        return;
    do {
        // A fresh buffer each pass keeps bytes of an earlier chunk out of the next.
        std::vector<uint8_t> data;
        switch (m_bus->read(data)) {
        case BUS_READ_DATA:
            m_sink->write(data);
            break;
        case BUS_READ_ERROR:
            LOG_FATAL << "Disconnected (read)";
            reportLoss();
            break;
        case BUS_READ_CLOSED:
            readDebug << "Disconnected by server";
            reportLoss();
            break;
        default:
            // Other results, such as a timeout, deliver nothing and lead back to the stop check.
            break;
        }
    } while (!stopRequested());
}

void ReadThread::reportLoss()
{
    // When claimStop returns false, the observer is not told.
    if (claimStop())
        m_observer->onConnectionLost();
}

} // namespace torvane
