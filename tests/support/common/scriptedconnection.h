#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "obd/link/idataconnection.h"
#include "obd/services/iconnectionmanager.h"
#include "transport/busresults.h"
#include "transport/iconnectivityobserver.h"
#include "transport/imessagebus.h"
#include "tvn/iduplexbridge.h"

namespace torvane::test {

// The library's connection manager, scripted: openConnection reports the
// scripted phases, then either returns its result or (waitForInvalid) waits
// until the pipe is invalidated and fails; closeConnection reports phase 0.
// Phase listeners are called in the order of adding, as the library does.
class ScriptedConnectionManager : public obd::IConnectionManager {
public:
    std::vector<obd::ConnectionPhase> openPhases{obd::CONNECTION_PHASE_ADAPTER_INITIALIZED,
                                                 obd::CONNECTION_PHASE_VEHICLE_CONNECTED};
    bool openResult = true;
    bool waitForInvalid = false;
    // Runs inside openConnection once the phases were reported.
    std::function<void()> duringOpen;
    // Runs inside closeConnection before phase 0 is reported.
    std::function<void()> duringClose;

    void phase(obd::ConnectionPhase phase)
    {
        std::vector<obd::IConnectionPhaseListener*> listeners;
        {
            std::lock_guard lock(m_lock);
            listeners = m_listeners;
        }
        for (auto* listener : listeners)
            listener->onPhaseChanged(phase);
    }

    void addPhaseListener(obd::IConnectionPhaseListener* listener) override
    {
        std::lock_guard lock(m_lock);
        m_listeners.push_back(listener);
    }
    void removePhaseListener(obd::IConnectionPhaseListener* listener) override
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (*it == listener) {
                m_listeners.erase(it);
                return;
            }
        }
    }
    bool openConnection(std::shared_ptr<obd::IDataConnection> connection, obd::DataLinkProtocol protocol,
                        bool restore) override
    {
        {
            std::lock_guard lock(m_lock);
            ++m_opens;
            m_protocol = protocol;
            m_restore = restore;
        }
        m_opening.notify_all();
        // An invalidated pipe fails the adapter's first exchange.
        if (!connection->isValid())
            return false;
        for (auto reported : openPhases)
            phase(reported);
        if (duringOpen)
            duringOpen();
        if (waitForInvalid) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (connection->isValid() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        }
        return openResult;
    }
    bool isConnected() override { return false; }
    void closeConnection() override
    {
        {
            std::lock_guard lock(m_lock);
            ++m_closes;
        }
        if (duringClose)
            duringClose();
        phase(obd::CONNECTION_PHASE_CLOSED);
    }
    std::shared_ptr<obd::IDevice> device() override { return nullptr; }
    std::shared_ptr<obd::IObdProxy> proxy() override { return nullptr; }
    void addLogger(obd::IConnectionLogger*) override {}
    void removeLogger(obd::IConnectionLogger*) override {}
    void attachLoggers(std::shared_ptr<obd::IDataBridge>) override {}
    void detachLoggers(std::shared_ptr<obd::IDataBridge>) override {}

    int opens() const
    {
        std::lock_guard lock(m_lock);
        return m_opens;
    }
    int closes() const
    {
        std::lock_guard lock(m_lock);
        return m_closes;
    }
    std::size_t listenerCount() const
    {
        std::lock_guard lock(m_lock);
        return m_listeners.size();
    }
    int protocol() const
    {
        std::lock_guard lock(m_lock);
        return m_protocol;
    }
    bool restore() const
    {
        std::lock_guard lock(m_lock);
        return m_restore;
    }
    bool waitForOpens(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_opening.wait_for(lock, timeout, [&] { return m_opens >= count; });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_opening;
    std::vector<obd::IConnectionPhaseListener*> m_listeners;
    int m_opens = 0;
    int m_closes = 0;
    int m_protocol = -1;
    bool m_restore = false;
};

// A bus whose open gives a scripted result (after an optional hook that may
// report a lost link, as a worker thread would while the bus configures).
class ScriptedMessageBus : public IMessageBus {
public:
    int openResult = BUS_OPEN_OK;
    std::string error = "scripted error";
    std::function<void(IBusObserver*)> duringOpen;
    std::chrono::milliseconds closeDelay{0};

    int open(tvn::IDuplexBridge* bridge, IBusObserver* observer) override
    {
        ++m_opens;
        m_bridge = bridge;
        m_observer = observer;
        if (duringOpen)
            duringOpen(observer);
        return openResult;
    }
    bool needsAdapterReset() override { return true; }
    void close() override
    {
        if (closeDelay.count() > 0)
            std::this_thread::sleep_for(closeDelay);
        joinWorkers();
        ++m_closes;
    }
    ~ScriptedMessageBus() override { joinWorkers(); }

    // Runs fn(observer) on a thread of the bus, as a worker thread reports a
    // lost link; close joins it, as a real bus joins its threads.
    void startWorker(std::function<void(IBusObserver*)> fn)
    {
        std::lock_guard lock(m_workerLock);
        IBusObserver* observer = m_observer;
        m_workers.emplace_back([fn = std::move(fn), observer] { fn(observer); });
    }
    std::string lastError() override { return error; }

    int opens() const { return m_opens; }
    int closes() const { return m_closes; }
    // The observer open was given (the connection), to report a lost link.
    IBusObserver* observer() const { return m_observer; }

private:
    void joinWorkers()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_workerLock);
            workers.swap(m_workers);
        }
        for (auto& worker : workers)
            worker.join();
    }

    std::mutex m_workerLock;
    std::vector<std::thread> m_workers;
    std::atomic<IBusObserver*> m_observer{nullptr};
    std::atomic<int> m_opens{0};
    std::atomic<int> m_closes{0};
    std::atomic<tvn::IDuplexBridge*> m_bridge{nullptr};
};

// Records what a connection tells its observer: "phase N", "connected",
// "disconnected" or "lost".
class RecordingObserver : public IConnectivityObserver {
public:
    void onConnected() override { add("connected"); }
    void onConnectionPhaseChanged(obd::ConnectionPhase phase) override { add("phase " + std::to_string(phase)); }
    void onDisconnected(bool lost) override { add(lost ? "lost" : "disconnected"); }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    bool waitFor(const std::string& call, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [&] {
            for (const auto& c : m_calls) {
                if (c == call)
                    return true;
            }
            return false;
        });
    }

private:
    void add(const std::string& call)
    {
        {
            std::lock_guard lock(m_lock);
            m_calls.push_back(call);
        }
        m_signal.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    std::vector<std::string> m_calls;
};

} // namespace torvane::test
