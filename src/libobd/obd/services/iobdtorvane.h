#pragma once

#include <memory>

#include "obd/ecus/iecumanager.h"
#include "obd/link/iconnectionnotifier.h"
#include "obd/obdexport.h"
#include "obd/services/isettings.h"
#include "obd/services/itorvanesettings.h"

namespace obd {

class IConnectionManager;

// The library's root object: owns the connection manager, the ECU manager,
// the typed settings and the connection notifier, wired together.
class OBD_EXPORT IObdTorvane {
public:
    virtual ~IObdTorvane() = default;
    virtual std::shared_ptr<IConnectionManager> connectionManager() = 0;
    virtual std::shared_ptr<IEcuManager> ecuManager() = 0;
    virtual std::shared_ptr<ITorvaneSettings> settings() = 0;
    virtual std::shared_ptr<IConnectionNotifier> connectionNotifier() = 0;
};

namespace ObdTorvaneBuilder {

// A new facade over the settings store on every call; the caller owns it.
OBD_EXPORT std::shared_ptr<IObdTorvane> create(const std::shared_ptr<ISettings>& settings);

} // namespace ObdTorvaneBuilder

} // namespace obd
