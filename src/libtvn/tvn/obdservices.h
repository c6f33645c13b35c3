#pragma once

#include <memory>

#include "obd/services/iconnectionservice.h"
#include "obd/services/iecuservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isettings.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The OBD library's services as the program holds them itself (the
// repositories make their own). The program asks here rather than build them,
// so that how a service is made stays below the bridge.

// A new facade of the OBD library over the settings store, on every call;
// the caller owns it.
TVN_EXPORT std::shared_ptr<obd::IObdTorvane> CreateObdFacade(const std::shared_ptr<obd::ISettings>& settings);

// The one connection service of the process: while anybody holds it, every
// call returns it (the facade is then not used); afterwards a fresh one.
TVN_EXPORT std::shared_ptr<obd::IConnectionService>
GetConnectionService(const std::shared_ptr<obd::IObdTorvane>& facade);

// A new ECU service on every call, over the facade and the connection service.
TVN_EXPORT std::shared_ptr<obd::IEcuService>
CreateEcuService(const std::shared_ptr<obd::IObdTorvane>& facade,
                 std::shared_ptr<obd::IConnectionService> connectionService);

} // namespace tvn
