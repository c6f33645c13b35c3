#pragma once

// The simulated adapter behind a real byte pipe, in virtual time and without
// threads: every line the library sends goes through the pipe (an
// obd::DataBridge, whose loggers see it) and runs through the simulator's
// engine at once; the adapter's writes reach the pipe chunk by chunk as the
// GUI's transport hands them over, and a wait that finds no message moves
// the virtual clock by its whole time-out: the adapter has said all it will
// say by then, so a wait of the library for "anything more" costs no real
// time. Beside the faults that the engine injects, the pipe plays two of the
// transport's own: a host at the wrong serial rate (bytes garbled both ways)
// and a link that the adapter drops (the pipe turns invalid, as the GUI's
// transport makes it). Like the GUI's, one pipe serves one connection
// attempt; the engine (the adapter) outlives it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "obd/link/databridge.h"
#include "obd/link/idatabridge.h"
#include "obd/link/idataconnection.h"
#include "virtualclock.h"

namespace elmtest {

class VirtualPipe : public obd::IDataConnection, public obd::IDataBridge {
public:
    VirtualPipe(elmsim::Engine& engine, obd::test::VirtualClock& clock)
        : m_engine(engine)
        , m_clock(clock)
    {
    }

    // The library's side.
    void setDelimiter(char delimiter) override { m_bridge.setDelimiter(delimiter); }
    bool isValid() const override { return m_bridge.isValid(); }
    bool receive(std::vector<uint8_t>& out, long timeoutMs) override
    {
        if (m_bridge.receive(out, 0))
            return true;
        if (timeoutMs > 0)
            m_clock.advance(static_cast<uint32_t>(timeoutMs));
        return false;
    }
    void send(const std::vector<uint8_t>& bytes) override
    {
        if (!m_bridge.isValid())
            return;
        // One line at a time through the engine, as the transport's thread
        // would hand them over.
        std::lock_guard<std::mutex> lock(m_feedLock);
        m_bridge.send(bytes);
        std::vector<uint8_t> out;
        if (!m_bridge.get(out))
            return;
        std::string line(out.begin(), out.end());
        if (garbled)
            garble(line);
        AdapterSide link(*this);
        m_engine.feed(link, line);
    }

    // The transport's side, as the library's connection manager and the
    // loggers use it.
    bool invalidate() override { return m_bridge.invalidate(); }
    bool get(std::vector<uint8_t>& out) override { return m_bridge.get(out); }
    void set(const std::vector<uint8_t>& bytes) override { m_bridge.set(bytes); }
    void addLogger(obd::IConnectionLogger* logger) override { m_bridge.addLogger(logger); }
    void removeLogger(obd::IConnectionLogger* logger) override { m_bridge.removeLogger(logger); }

    // While set, host and adapter disagree on the serial rate.
    std::atomic<bool> garbled{false};

private:
    static void garble(std::string& bytes)
    {
        for (char& c : bytes)
            c = elmsim::Garble(c);
    }

    // The adapter's end of the wire.
    class AdapterSide : public elmsim::Link {
    public:
        explicit AdapterSide(VirtualPipe& pipe)
            : m_pipe(pipe)
        {
        }
        // Only the engine's own waits read (none without a latency).
        bool read(std::string&, int timeoutMs) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return true;
        }
        bool write(const std::string& bytes) override
        {
            if (!m_pipe.m_bridge.isValid())
                return false;
            std::string out = bytes;
            if (m_pipe.garbled)
                garble(out);
            m_pipe.m_bridge.set(std::vector<uint8_t>(out.begin(), out.end()));
            return true;
        }
        void close() override { m_pipe.m_bridge.invalidate(); }

    private:
        VirtualPipe& m_pipe;
    };

    elmsim::Engine& m_engine;
    obd::test::VirtualClock& m_clock;
    obd::DataBridge m_bridge;
    std::mutex m_feedLock;
};

} // namespace elmtest
