#pragma once

#include "obd/services/iconnectionmanager.h"

namespace torvane {

// Hears one connection's phase changes, its success and its end. Called on
// any thread (the opening and closing threads, the bus worker threads).
class IConnectivityObserver {
public:
    virtual ~IConnectivityObserver() = default;
    virtual void onConnected() = 0;
    virtual void onConnectionPhaseChanged(obd::ConnectionPhase phase) = 0;
    // lost: the link broke while connected (else a failed attempt or a close).
    virtual void onDisconnected(bool lost) = 0;
};

} // namespace torvane
