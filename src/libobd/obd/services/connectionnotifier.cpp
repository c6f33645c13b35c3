/*
 * Reduces connection phases to opened and closed calls, delivered rank by rank from 0 up. A close
 * is passed on only if the phase before it was the connected one.
 */
#include "obd/services/connectionnotifier.h"

#include <algorithm>

namespace obd {

bool ConnectionNotifier::isConnected()
{
    return m_phase == CONNECTION_PHASE_VEHICLE_CONNECTED;
}

void ConnectionNotifier::addListener(int order, IConnectionNotifierListener* listener)
{
    if (order < 0 || order >= RANKS) {
        return;
    }
    Rank& rank = m_ranks[order];
    std::lock_guard lock(rank.lock);
    rank.listeners.push_back(listener);
}

void ConnectionNotifier::removeListener(int order, IConnectionNotifierListener* listener)
{
    if (order < 0 || order >= RANKS) {
        return;
    }
    Rank& rank = m_ranks[order];
    std::lock_guard lock(rank.lock);
    std::erase(rank.listeners, listener);
}

void ConnectionNotifier::onPhaseChanged(ConnectionPhase phase)
{
    // The new phase is stored before delivery, so isConnected() already gives the new answer
    // inside a callback. A close after a failed attempt finds another previous phase and stays
    // silent.
    const int previous = m_phase.exchange(phase);
    if (phase == CONNECTION_PHASE_VEHICLE_CONNECTED) {
        deliver(&IConnectionNotifierListener::onConnectionOpened);
    } else if (phase == CONNECTION_PHASE_CLOSED && previous == CONNECTION_PHASE_VEHICLE_CONNECTED) {
        deliver(&IConnectionNotifierListener::onConnectionClosed);
    }
}

void ConnectionNotifier::deliver(void (IConnectionNotifierListener::*call)())
{
    for (Rank& rank : m_ranks) {
        // A removeListener() from another thread waits until this rank is done.
        std::lock_guard lock(rank.lock);
        // The count is read again after each call.
        for (std::size_t i = 0; i < rank.listeners.size(); ++i) {
            (rank.listeners[i]->*call)();
        }
    }
}

} // namespace obd
