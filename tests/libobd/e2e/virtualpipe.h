#pragma once

// The simulated adapter behind a real byte pipe, in virtual time and without
// threads: every line the library sends goes through the pipe (an
// obd::DataBridge, whose loggers see it) and runs through the simulator's
// engine at once; the adapter's writes reach the pipe chunk by chunk as the
// GUI's transport hands them over, and a wait that finds no message moves
// the virtual clock by its whole time-out: the adapter has said all it will
// say by then, so a wait of the library for "anything more" costs no real
// time. The engine's own writes (the link faults' copies, unasked frames, a
// restart) reach the pipe as the virtual clock reaches them. Beside the
// faults that the engine injects, the pipe plays three of
// the transport's own: a host at the wrong serial rate (bytes garbled both
// ways), a link that the adapter drops (the pipe turns invalid, as the GUI's
// transport makes it) and a link that stalls (a wireless link holding back
// an answer that the adapter sent in time, and everything behind it). Like the GUI's, one pipe serves one connection
// attempt; the engine (the adapter) outlives it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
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
        const uint32_t deadline = m_clock.tickMs() + static_cast<uint32_t>(std::max(timeoutMs, 0L));
        for (;;) {
            pumpEngine();
            deliverHeld(m_clock.tickMs());
            if (m_bridge.receive(out, 0))
                return true;
            // Held bytes that the link lets through, and what the engine
            // writes by itself (copies, unasked frames, a restart), within
            // the wait.
            const uint32_t next = std::min(nextHeld(), nextEngineWrite());
            const uint32_t now = m_clock.tickMs();
            if (next == NOTHING_HELD || next > deadline) {
                if (deadline > now)
                    m_clock.advance(deadline - now);
                return false;
            }
            if (next > now)
                m_clock.advance(next - now);
        }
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
        {
            std::lock_guard<std::mutex> held(m_heldLock);
            if (!m_stallCommand.empty() && line.rfind(m_stallCommand, 0) == 0) {
                m_stalledUntil = m_clock.tickMs() + m_stallMs;
                m_stallCommand.clear();
            }
        }
        AdapterSide link(*this);
        m_engine.feed(link, line);
    }

    // The link holds back the answer to the next command that begins with
    // `command` until `lateByMs` after the command went out, and every byte
    // the adapter writes behind it (the link keeps their order).
    void stall(const std::string& command, uint32_t lateByMs)
    {
        std::lock_guard<std::mutex> held(m_heldLock);
        m_stallCommand = command;
        m_stallMs = lateByMs;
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

    // What the engine writes by itself once the virtual clock reaches it.
    void pumpEngine()
    {
        std::lock_guard<std::mutex> lock(m_feedLock);
        AdapterSide link(*this);
        m_engine.pump(link);
    }
    uint32_t nextEngineWrite() const
    {
        const auto due = m_engine.nextDue();
        if (!due)
            return NOTHING_HELD;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due->time_since_epoch()).count();
        return static_cast<uint32_t>(std::clamp<long long>(ms, 0, NOTHING_HELD - 1));
    }

    // The adapter's end of the wire, on the virtual clock.
    class AdapterSide : public elmsim::Link {
    public:
        explicit AdapterSide(VirtualPipe& pipe)
            : m_pipe(pipe)
        {
        }
        std::chrono::steady_clock::time_point now() override
        {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_pipe.m_clock.tickMs()));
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
            if (!m_pipe.hold(out))
                m_pipe.m_bridge.set(std::vector<uint8_t>(out.begin(), out.end()));
            return true;
        }
        void close() override { m_pipe.m_bridge.invalidate(); }

    private:
        VirtualPipe& m_pipe;
    };

    static constexpr uint32_t NOTHING_HELD = UINT32_MAX;

    // Keeps bytes the stalled link holds back; false when it lets them through.
    bool hold(const std::string& bytes)
    {
        std::lock_guard<std::mutex> held(m_heldLock);
        const uint32_t now = m_clock.tickMs();
        if (m_held.empty() && now >= m_stalledUntil)
            return false;
        m_held.push_back({std::max(m_stalledUntil, now), bytes});
        return true;
    }
    void deliverHeld(uint32_t now)
    {
        std::lock_guard<std::mutex> held(m_heldLock);
        while (!m_held.empty() && m_held.front().at <= now) {
            const std::string& bytes = m_held.front().bytes;
            m_bridge.set(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            m_held.pop_front();
        }
    }
    uint32_t nextHeld()
    {
        std::lock_guard<std::mutex> held(m_heldLock);
        return m_held.empty() ? NOTHING_HELD : m_held.front().at;
    }

    struct Held {
        uint32_t at; // when the link lets the bytes through
        std::string bytes;
    };

    elmsim::Engine& m_engine;
    obd::test::VirtualClock& m_clock;
    obd::DataBridge m_bridge;
    std::mutex m_feedLock;
    std::mutex m_heldLock;
    std::string m_stallCommand;
    uint32_t m_stallMs = 0;
    uint32_t m_stalledUntil = 0;
    std::deque<Held> m_held;
};

} // namespace elmtest
