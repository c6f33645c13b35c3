#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/notifier.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "obd/services/itroubleshootingservice.h"
#include "tvn/cachedrecord.h"
#include "tvn/messagelog.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The adapter itself: its identity texts, the supply voltage it measures, the
// raw console and the log of the adapter traffic. The log lives across
// connections and keeps the newest MESSAGE_LOG_CAPACITY messages.
class TVN_EXPORT DongleRepository : public vantrel::Observer<obd::IConnectionServiceObserver>,
                                    public vantrel::Observer<obd::ITroubleshootingServiceObserver> {
public:
    using Messages = std::vector<std::shared_ptr<obd::MessageDataModel>>;
    using MessagesSince = MessageLog::Since;

    // Live polling logs some 200,000 messages an hour; the log keeps the newest.
    static constexpr std::size_t MESSAGE_LOG_CAPACITY = 10000;

    explicit DongleRepository(const std::shared_ptr<obd::IObdTorvane>& facade);
    // Over services made elsewhere (tests).
    DongleRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                     std::shared_ptr<obd::ITroubleshootingService> troubleshootingService,
                     std::shared_ptr<obd::ISensorService> sensorService);
    ~DongleRepository() override;
    DongleRepository(const DongleRepository&) = delete;
    DongleRepository& operator=(const DongleRepository&) = delete;

    // The adapter's answers to "ATI", "AT@1" and "AT@2"; empty without an
    // adapter or when it gave none. Never cached.
    std::shared_ptr<std::string> getHardwareName();
    std::shared_ptr<std::string> getHardwareDescription();
    std::shared_ptr<std::string> getHardwareIdentification();
    // "12.6 V"; empty when nothing could be read (an earlier text stays cached).
    std::shared_ptr<std::string> getBatteryVoltage(bool refresh);

    // One raw adapter command; the reply, empty when the request failed.
    std::string sendMessage(const std::string& command, unsigned int timeoutMs);
    // The logged traffic, oldest first.
    Messages getMessages();
    // The logged traffic from message number `from` on (MessageLog): a reader
    // that follows the log passes the number after the last message it read
    // and copies only what came since.
    MessagesSince getMessagesSince(std::uint64_t from);
    void enableDataLog();
    void disableDataLog();
    bool isDataLogEnabled() const;

    bool isConnected() const;
    // Empties the traffic log and forgets the voltage.
    void clearCache();

private:
    struct Services {
        std::shared_ptr<obd::IConnectionService> connection;
        std::shared_ptr<obd::ITroubleshootingService> troubleshooting;
        std::shared_ptr<obd::ISensorService> sensor;
    };
    static Services build(const std::shared_ptr<obd::IObdTorvane>& facade);
    explicit DongleRepository(Services services);

    using DeviceText = std::string (obd::IDevice::*)();
    std::shared_ptr<std::string> deviceText(DeviceText text);

    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;
    // On the bus threads, inside the byte pipe's logger lock: one append.
    void onLogEntryAdded(const std::shared_ptr<obd::MessageDataModel>& entry) override;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::ITroubleshootingService> m_troubleshootingService;
    std::shared_ptr<obd::ISensorService> m_sensorService;
    std::mutex m_logLock;
    MessageLog m_messages{MESSAGE_LOG_CAPACITY};
    CachedRecord<std::string> m_batteryVoltage;
};

} // namespace tvn
