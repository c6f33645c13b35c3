#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "common/eventproducer.h"
#include "common/notifier.h"
#include "obd/ecus/iecumanager.h"
#include "obd/link/iconnectionnotifier.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

// Passes the connection notifier's open and close (rank 2, after the ECU
// manager) and the ECU manager's current-ECU changes on to its observers.
class ConnectionService : public IConnectionService,
                          public IConnectionNotifierListener,
                          public vantrel::IEventListener<EcuManagerEvent>,
                          public vantrel::Notifier<IConnectionServiceObserver> {
public:
    explicit ConnectionService(std::shared_ptr<IObdTorvane> facade);
    ~ConnectionService() override;
    ConnectionService(const ConnectionService&) = delete;
    ConnectionService& operator=(const ConnectionService&) = delete;

    // IConnectionService
    bool isConnected() override;
    std::string standardDescription() override;
    std::shared_ptr<IDevice> device() override;

    // IConnectionNotifierListener
    void onConnectionOpened() override;
    void onConnectionClosed() override;

    // IEventListener
    void onEvent(const EcuManagerEvent& event) override;

private:
    std::shared_ptr<IObdTorvane> m_facade;
    std::atomic<bool> m_connected{false};
};

} // namespace obd
