#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "obd/link/iconnectionnotifier.h"
#include "obd/services/iconnectionmanager.h"

namespace obd {

// Turns the connection manager's phases into connection opened (phase 4) and
// connection closed (phase 0 after 4), told to three ranks of listeners in
// order: the ECU manager in rank 0, the connection service in rank 2.
class ConnectionNotifier : public IConnectionNotifier, public IConnectionPhaseListener {
public:
    static constexpr int RANKS = 3;

    ConnectionNotifier() = default;
    ~ConnectionNotifier() override = default;
    ConnectionNotifier(const ConnectionNotifier&) = delete;
    ConnectionNotifier& operator=(const ConnectionNotifier&) = delete;

    // IConnectionNotifier
    bool isConnected() override;
    void addListener(int order, IConnectionNotifierListener* listener) override;
    void removeListener(int order, IConnectionNotifierListener* listener) override;

    // IConnectionPhaseListener
    void onPhaseChanged(ConnectionPhase phase) override;

private:
    struct Rank {
        std::mutex lock;
        std::vector<IConnectionNotifierListener*> listeners;
    };

    void deliver(void (IConnectionNotifierListener::*call)());

    Rank m_ranks[RANKS];
    // Written by the phase notification, read by isConnected from any thread.
    std::atomic<int> m_phase{CONNECTION_PHASE_CLOSED};
};

} // namespace obd
