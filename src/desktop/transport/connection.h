#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "obd/link/datalinkprotocol.h"
#include "obd/services/iconnectionmanager.h"
#include "transport/answeredbridge.h"
#include "transport/connectionfailure.h"
#include "transport/ibusobserver.h"
#include "transport/iconnectivityobserver.h"
#include "transport/imessagebus.h"

namespace tvn {
class ConnectionBridge;
}

namespace torvane {

// One connection attempt and, when it succeeds, the open connection: one bus
// coupled to the OBD library through a connection bridge. It follows the
// phases (1 opening the bus, 2 connecting the bridge, 3 adapter initialised,
// 4 vehicle connected, 0 closed), turns every failure into a
// ConnectionFailure and tells its observer about each phase change, the
// connected vehicle, an adapter that stopped or resumed answering while the
// vehicle is connected, and every disconnection.
//
// No lock: open, close, the library's phase reports and the bus worker
// threads meet only through atomic flags; each phase change is made by one
// exchange and reported once, by the thread that made it.
class Connection : public IBusObserver, public obd::IConnectionPhaseListener {
public:
    Connection(std::shared_ptr<IMessageBus> bus, std::shared_ptr<IConnectivityObserver> observer,
               std::shared_ptr<obd::IConnectionManager> manager);
    // Does not close the bus: the owner calls close first whenever open
    // did not fail.
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Blocks until the attempt succeeded (empty result) or failed.
    std::shared_ptr<ConnectionFailure> open(obd::DataLinkProtocol protocol);
    // Ends the connection, or cancels an attempt that open runs meanwhile.
    void close();

    void onPhaseChanged(obd::ConnectionPhase phase) override;
    void onConnectionLost() override;

    obd::ConnectionPhase phase() const { return static_cast<obd::ConnectionPhase>(m_phase.load()); }

    // Test hook: runs in open right after the library connected, before
    // open records it (lets a test place a close exactly there).
    void setAfterBridgeConnectHook(std::function<void()> hook) { m_afterBridgeConnect = std::move(hook); }

private:
    void setPhase(obd::ConnectionPhase phase, bool lost);
    void closeBusFromOpen(const char* where);
    void disconnectBridge();

    std::shared_ptr<IMessageBus> m_bus;
    std::shared_ptr<IConnectivityObserver> m_observer;
    std::unique_ptr<tvn::ConnectionBridge> m_bridge;
    // What the bus sees of the bridge: it watches the adapter's answers.
    std::unique_ptr<AnsweredBridge> m_answered;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_bridgeConnected{false};
    std::atomic<int> m_phase{obd::CONNECTION_PHASE_CLOSED};
    std::atomic<bool> m_busOpen{false};
    std::atomic<bool> m_bridgeDisconnected{false};
    std::function<void()> m_afterBridgeConnect;
};

} // namespace torvane
