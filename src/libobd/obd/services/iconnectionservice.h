#pragma once

#include <memory>
#include <string>

#include "common/notifier.h"
#include "obd/obdexport.h"

namespace obd {

class IDevice;
class IObdTorvane;

// Told when the vehicle connection opens or closes and when the current ECU
// changes while connected. Calls come on the thread that caused the change.
class OBD_EXPORT IConnectionServiceObserver {
public:
    virtual ~IConnectionServiceObserver() = default;
    virtual void onConnectionOpened() = 0;
    virtual void onEcuChanged() = 0;
    virtual void onConnectionClosed() = 0;
};

// The public view of the connection.
class OBD_EXPORT IConnectionService : public virtual vantrel::INotifier<IConnectionServiceObserver> {
public:
    virtual bool isConnected() = 0;
    // The OBD standard of the current ECU; empty without one.
    virtual std::string standardDescription() = 0;
    // The adapter of the open connection; empty when none.
    virtual std::shared_ptr<IDevice> device() = 0;
};

namespace ConnectionServiceBuilder {

// The one service of the process: while anybody holds it, every call returns
// it (the facade argument is then not used); afterwards a fresh one is made.
OBD_EXPORT std::shared_ptr<IConnectionService> create(const std::shared_ptr<IObdTorvane>& facade);

} // namespace ConnectionServiceBuilder

} // namespace obd
