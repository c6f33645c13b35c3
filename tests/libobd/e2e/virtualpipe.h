#pragma once

// The simulated adapter behind a real byte pipe, in virtual time and without
// threads: every line the library sends runs through the simulator's engine
// at once, the adapter's writes reach the pipe (an obd::DataBridge) chunk by
// chunk as the GUI's transport hands them over, and a wait that finds no
// message moves the virtual clock by its whole time-out. Beside the faults
// that the engine injects, the pipe plays two of the transport's own: a host
// at the wrong serial rate (bytes garbled both ways) and a link that the
// adapter drops (the pipe turns invalid, as the GUI's transport makes it).
// Like the GUI's, one pipe serves one connection attempt; the engine (the
// adapter) outlives it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "databridge.h"
#include "engine.h"
#include "idataconnection.h"
#include "virtualclock.h"

namespace elmtest {

class VirtualPipe : public obd::IDataConnection {
public:
    VirtualPipe(elmsim::Engine& engine, obd::test::VirtualClock& clock) : m_engine(engine), m_clock(clock) {}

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
        std::string line(bytes.begin(), bytes.end());
        if (garbled)
            garble(line);
        AdapterSide link(*this);
        m_engine.feed(link, line);
    }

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
        explicit AdapterSide(VirtualPipe& pipe) : m_pipe(pipe) {}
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
};

} // namespace elmtest
