#pragma once

#include <memory>

#include "obd/link/datalinkprotocol.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/link/idatabridge.h"
#include "obd/link/idataconnection.h"
#include "obd/obdexport.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

class IDevice;

// Where a connection attempt stands. Phases 1 and 2 are the GUI program's own
// and never reach the library.
enum ConnectionPhase : int {
    CONNECTION_PHASE_CLOSED = 0,
    CONNECTION_PHASE_OPENING_TRANSPORT = 1,
    CONNECTION_PHASE_CONNECTING_BRIDGE = 2,
    CONNECTION_PHASE_ADAPTER_INITIALIZED = 3,
    CONNECTION_PHASE_VEHICLE_CONNECTED = 4,
};

class OBD_EXPORT IConnectionPhaseListener {
public:
    virtual ~IConnectionPhaseListener() = default;
    virtual void onPhaseChanged(ConnectionPhase phase) = 0;
};

// Turns a byte pipe into a connected vehicle and back, telling its phase
// listeners where the attempt stands.
class OBD_EXPORT IConnectionManager {
public:
    virtual ~IConnectionManager() = default;
    virtual void addPhaseListener(IConnectionPhaseListener* listener) = 0;
    // Removes the first occurrence.
    virtual void removePhaseListener(IConnectionPhaseListener* listener) = 0;
    // True when the vehicle is connected.
    virtual bool openConnection(std::shared_ptr<IDataConnection> connection, DataLinkProtocol protocol,
                                bool restore) = 0;
    virtual bool isConnected() = 0;
    virtual void closeConnection() = 0;
    // The current adapter driver; empty when none.
    virtual std::shared_ptr<IDevice> device() = 0;
    virtual std::shared_ptr<IObdProxy> proxy() = 0;
    virtual void addLogger(IConnectionLogger* logger) = 0;
    virtual void removeLogger(IConnectionLogger* logger) = 0;
    virtual void attachLoggers(std::shared_ptr<IDataBridge> bridge) = 0;
    virtual void detachLoggers(std::shared_ptr<IDataBridge> bridge) = 0;
};

} // namespace obd
