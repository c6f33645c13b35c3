#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "obd/link/iconnectionlogger.h"
#include "obd/services/baseservice.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/itroubleshootingservice.h"

namespace obd {

// Console commands through the request queue, and the adapter traffic as log
// entries while the data log is on.
class TroubleshootingService : public BaseService,
                               public ITroubleshootingService,
                               public IConnectionLogger,
                               public vantrel::Notifier<ITroubleshootingServiceObserver> {
public:
    TroubleshootingService(const std::shared_ptr<IObdTorvane>& facade,
                           std::shared_ptr<IConnectionService> connectionService);
    ~TroubleshootingService() override;

    std::string sendMessage(const std::string& command, int32_t timeoutMs) override;
    void enableDataLog() override;
    bool isDataLogEnabled() override;
    void disableDataLog() override;

    void onDataSent(const std::vector<uint8_t>& data) override;
    void onDataReceived(const std::vector<uint8_t>& data) override;

    using vantrel::Notifier<ITroubleshootingServiceObserver>::attach;
    using vantrel::Notifier<ITroubleshootingServiceObserver>::detach;

private:
    void logChunk(const std::vector<uint8_t>& data, int direction);

    std::shared_ptr<IConnectionManager> mConnectionManager;
    // Switched on the caller's thread, read on the bus threads.
    std::atomic<bool> mDataLogEnabled{false};
    // The line each direction has begun and not yet ended.
    std::mutex mLineMutex;
    std::string mOpenReceivedLine;
    std::string mOpenSentLine;
};

} // namespace obd
