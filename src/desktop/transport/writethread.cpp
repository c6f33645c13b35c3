#include "transport/writethread.h"

#include <algorithm>
#include <thread>

#include "common/tracelogger.h"
#include "transport/busresults.h"
#include "tvn/ireadablebridge.h"

namespace torvane {

namespace {

vantrel::NullDebugStream writeDebug;

constexpr int FIRST_RETRY_DELAY_MS = 2; // doubled before each retry: 4, 8, 16, 32
constexpr int LAST_RETRY_DELAY_MS = 32;

} // namespace

WriteThread::WriteThread(IWritableBus* bus, tvn::IReadableBridge* source, IBusObserver* observer)
    : BusThread("WriteThread")
    , m_bus(bus)
    , m_source(source)
    , m_observer(observer)
    , m_sleep([](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); })
{
}

void WriteThread::run()
{
    if (stopRequested())
        return;
    do {
        std::vector<uint8_t> data;
        if (!m_source->read(data)) {
            // Nothing to send. Once the library gave the link up it sends
            // nothing more; the loss is then reported as the bus's own, and
            // the program closes the connection as it closes a broken one.
            if (m_source->isGivenUp()) {
                LOG_FATAL << "Link given up by the OBD library";
                reportLoss();
            }
            continue;
        }
        std::size_t done = 0;
        int result = writeRest(data, done);
        int delay = FIRST_RETRY_DELAY_MS;
        while (result == BUS_WRITE_TIMEOUT && delay < LAST_RETRY_DELAY_MS) {
            delay *= 2;
            writeDebug << "Write timeout: try again in " << delay << "ms";
            m_sleep(std::chrono::milliseconds(delay));
            result = writeRest(data, done);
        }
        if (result != BUS_WRITE_OK) {
            LOG_FATAL << "Failed to write socket";
            reportLoss();
        }
    } while (!stopRequested());
}

int WriteThread::writeRest(const std::vector<uint8_t>& data, std::size_t& done)
{
    std::size_t written = 0;
    int result;
    if (done == 0) {
        result = m_bus->write(data, written);
    } else {
        const std::vector<uint8_t> rest(data.begin() + static_cast<std::ptrdiff_t>(done), data.end());
        result = m_bus->write(rest, written);
    }
    done = std::min(data.size(), done + written);
    return result;
}

void WriteThread::reportLoss()
{
    if (claimStop())
        m_observer->onConnectionLost();
}

} // namespace torvane
