#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "obd/link/iconnectionnotifier.h"
#include "obd/services/iconnectionmanager.h"

namespace torvane::test {

// The library's connection notifier, followed by the test: as a phase
// listener it tells its listeners (the connection service among them) that
// the vehicle connection opened at phase 4 and closed at the phase 0 after
// it, as the library's does. While frozen it ignores the phases, so a test
// can hold the library's connected flag where a slow close would leave it.
class ScriptedNotifier : public obd::IConnectionNotifier, public obd::IConnectionPhaseListener {
public:
    void setFrozen(bool frozen)
    {
        std::lock_guard lock(m_lock);
        m_frozen = frozen;
    }

    bool isConnected() override
    {
        std::lock_guard lock(m_lock);
        return m_connected;
    }
    void addListener(int order, obd::IConnectionNotifierListener* listener) override
    {
        std::lock_guard lock(m_lock);
        if (order >= 0 && order < static_cast<int>(m_ranks.size()))
            m_ranks[order].push_back(listener);
    }
    void removeListener(int order, obd::IConnectionNotifierListener* listener) override
    {
        std::lock_guard lock(m_lock);
        if (order >= 0 && order < static_cast<int>(m_ranks.size()))
            std::erase(m_ranks[order], listener);
    }

    void onPhaseChanged(obd::ConnectionPhase phase) override
    {
        bool opened = false;
        bool closed = false;
        std::vector<obd::IConnectionNotifierListener*> listeners;
        {
            std::lock_guard lock(m_lock);
            if (m_frozen)
                return;
            opened = phase == obd::CONNECTION_PHASE_VEHICLE_CONNECTED && !m_connected;
            closed = phase == obd::CONNECTION_PHASE_CLOSED && m_connected;
            if (opened)
                m_connected = true;
            if (closed)
                m_connected = false;
            for (const auto& rank : m_ranks)
                listeners.insert(listeners.end(), rank.begin(), rank.end());
        }
        for (auto* listener : listeners) {
            if (opened)
                listener->onConnectionOpened();
            if (closed)
                listener->onConnectionClosed();
        }
    }

private:
    std::mutex m_lock;
    std::array<std::vector<obd::IConnectionNotifierListener*>, 3> m_ranks;
    bool m_connected = false;
    bool m_frozen = false;
};

} // namespace torvane::test
