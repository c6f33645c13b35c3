#pragma once

// Plays the program's bus for a bridge, as the transports do: a write thread
// loops on IReadableBridge::read and hands the bytes to the simulated adapter;
// a read thread runs the adapter (the simulator's engine, in process) and
// hands its answers to IWritableBridge::write.
//
//   elmsim::Engine engine(elmsim::Scenario::load("petrol_can"));
//   tvn::ConnectionBridge bridge(manager, &listener);
//   tvn::test::SimulatedBus bus(bridge, &engine);   // nullptr: a silent adapter
//   bridge.connect(obd::DLP_AUTOMATIC, true);
//   ...
//   bridge.disconnect();
//   bus.stop();                                     // before the bridge goes
//
// Header only: it uses nothing but the bridge's interfaces, so a test program
// links whichever copy of the bridge library it tests.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "tvn/iduplexbridge.h"

namespace tvn::test {

class SimulatedBus {
public:
    SimulatedBus(IDuplexBridge& bridge, elmsim::Engine* engine)
        : m_wire(bridge)
        , m_engine(engine)
    {
        m_writer = std::thread([this] {
            std::vector<uint8_t> bytes;
            while (!m_stop.load()) {
                if (m_wire.bridge().read(bytes))
                    m_wire.push(bytes, m_engine != nullptr);
            }
        });
        m_reader = std::thread([this] {
            if (m_engine) {
                try {
                    m_engine->serve(m_wire, m_stop);
                } catch (const std::exception&) {
                    // A failing simulator is an adapter that went quiet.
                }
            }
            m_wire.waitClosed();
        });
    }
    ~SimulatedBus() { stop(); }
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    // Ends both threads; the bridge is not touched afterwards.
    void stop()
    {
        m_stop.store(true);
        m_wire.close();
        if (m_reader.joinable())
            m_reader.join();
        if (m_writer.joinable())
            m_writer.join();
    }

    // Everything the write thread took from the bridge, in order.
    std::string sent() const { return m_wire.sent(); }

private:
    class Wire : public elmsim::Link {
    public:
        explicit Wire(IDuplexBridge& bridge)
            : m_bridge(bridge)
        {
        }

        IDuplexBridge& bridge() { return m_bridge; }

        void push(const std::vector<uint8_t>& bytes, bool toAdapter)
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_sent.append(bytes.begin(), bytes.end());
            if (toAdapter) {
                m_input.append(bytes.begin(), bytes.end());
                m_signal.notify_all();
            }
        }

        bool read(std::string& bytes, int timeoutMs) override
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_signal.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                              [this] { return !m_input.empty() || m_closed; });
            if (m_closed)
                return false;
            bytes += m_input;
            m_input.clear();
            return true;
        }

        bool write(const std::string& bytes) override
        {
            if (isClosed())
                return false;
            m_bridge.write(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            return true;
        }

        void close() override
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_closed = true;
            m_signal.notify_all();
        }

        void waitClosed()
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_signal.wait(lock, [this] { return m_closed; });
        }

        std::string sent() const
        {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_sent;
        }

    private:
        bool isClosed() const
        {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_closed;
        }

        IDuplexBridge& m_bridge;
        mutable std::mutex m_lock;
        std::condition_variable m_signal;
        std::string m_input;
        std::string m_sent;
        bool m_closed = false;
    };

    Wire m_wire;
    elmsim::Engine* m_engine;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
    std::thread m_reader;
};

} // namespace tvn::test
