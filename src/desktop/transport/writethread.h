#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "transport/busthread.h"
#include "transport/ibusobserver.h"
#include "transport/iwritablebus.h"

namespace tvn {
class IReadableBridge;
}

namespace torvane {

// Takes the bytes the OBD library wants sent from the bridge and writes them
// to a bus. A write that times out is tried again after 4, 8, 16 and 32 ms
// with the bytes not yet written; an error, or a fifth time-out, ends the
// loop and is reported to the observer, and so does a link that the OBD
// library gave up.
class WriteThread : public BusThread {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    WriteThread(IWritableBus* bus, tvn::IReadableBridge* source, IBusObserver* observer);

    // Replaces the sleep between write retries (tests); call before start.
    void setSleep(Sleep sleep) { m_sleep = std::move(sleep); }

protected:
    void run() override;

private:
    // Writes data from offset `done` on and moves `done` on by what went out.
    int writeRest(const std::vector<uint8_t>& data, std::size_t& done);
    void reportLoss();

    IWritableBus* const m_bus;
    tvn::IReadableBridge* const m_source;
    IBusObserver* const m_observer;
    Sleep m_sleep;
};

} // namespace torvane
