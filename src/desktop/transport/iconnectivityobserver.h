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
    // While the vehicle is connected: the adapter left several commands in a
    // row unanswered (false), or answered again (true).
    virtual void onAdapterAnswering(bool answering) { (void)answering; }
};

} // namespace torvane
