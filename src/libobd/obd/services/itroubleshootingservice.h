#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/notifier.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/obdexport.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

class OBD_EXPORT ITroubleshootingServiceObserver {
public:
    ITroubleshootingServiceObserver() = default;
    ITroubleshootingServiceObserver(const ITroubleshootingServiceObserver&) = default;
    ITroubleshootingServiceObserver& operator=(const ITroubleshootingServiceObserver&) = default;
    virtual ~ITroubleshootingServiceObserver() = default;
    virtual void onLogEntryAdded(const std::shared_ptr<MessageDataModel>& entry) {}
};

// The library side of the raw console and the adapter data log.
class OBD_EXPORT ITroubleshootingService : public virtual vantrel::INotifier<ITroubleshootingServiceObserver> {
public:
    ITroubleshootingService() = default;
    ITroubleshootingService(const ITroubleshootingService&) = default;
    ITroubleshootingService& operator=(const ITroubleshootingService&) = default;
    ~ITroubleshootingService() override = default;

    // Runs one raw adapter command; the reply text, empty on failure.
    virtual std::string sendMessage(const std::string& command, int32_t timeoutMs) = 0;
    virtual void enableDataLog() = 0;
    virtual bool isDataLogEnabled() = 0;
    virtual void disableDataLog() = 0;
};

namespace TroubleshootingServiceBuilder {
// A new service on every call.
OBD_EXPORT std::shared_ptr<ITroubleshootingService> create(const std::shared_ptr<IObdTorvane>& facade,
                                                           std::shared_ptr<IConnectionService> connectionService);
} // namespace TroubleshootingServiceBuilder

} // namespace obd
