#pragma once

#include "transport/busthread.h"
#include "transport/ibusobserver.h"
#include "transport/ireadablebus.h"

namespace tvn {
class IWritableBridge;
}

namespace torvane {

// Reads chunks from a bus and hands each one to the bridge at once. A read
// error or a peer close ends the loop and is reported to the observer.
class ReadThread : public BusThread {
public:
    ReadThread(IReadableBus* bus, tvn::IWritableBridge* sink, IBusObserver* observer);

protected:
    void run() override;

private:
    void reportLoss();

    IReadableBus* const m_bus;
    tvn::IWritableBridge* const m_sink;
    IBusObserver* const m_observer;
};

} // namespace torvane
