#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/busresults.h"
#include "transport/ibusobserver.h"
#include "transport/ireadablebus.h"
#include "transport/iwritablebus.h"
#include "transport/socketbus.h"

namespace torvane::test {

// Counts the lost-link reports.
class CountingObserver : public IBusObserver {
public:
    void onConnectionLost() override
    {
        {
            std::lock_guard lock(m_lock);
            ++m_losses;
        }
        m_signal.notify_all();
    }
    int losses() const
    {
        std::lock_guard lock(m_lock);
        return m_losses;
    }
    // The count is a total since construction, so losses reported before the call are included and
    // may satisfy it at once.
    bool waitForLosses(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [&] { return m_losses >= count; });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    int m_losses = 0;
};

// A bus whose reads and writes follow a script. A read past the script
// waits a little and returns 3; a write past it writes everything.
class ScriptedBus : public IReadableBus, public IWritableBus {
public:
    struct Read {
        int result;
        // Handed to the reader whatever the result is, so a failing read can still carry data.
        std::string bytes;
    };
    struct Write {
        int result;
        std::size_t written; // leading bytes taken before the result
    };

    void scriptReads(std::vector<Read> reads)
    {
        std::lock_guard lock(m_lock);
        // Replaces what is left of an earlier script; it doesn't add to it.
        m_reads.assign(reads.begin(), reads.end());
    }
    void scriptWrites(std::vector<Write> writes)
    {
        std::lock_guard lock(m_lock);
        m_writes.assign(writes.begin(), writes.end());
    }

    int read(std::vector<uint8_t>& out) override
    {
        std::unique_lock lock(m_lock);
        ++m_readCalls;
        if (m_reads.empty()) {
            // Unlocked before the sleep, so a reader polling an empty script doesn't keep writers
            // and the test waiting.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return BUS_READ_NOTHING;
        }
        Read next = m_reads.front();
        m_reads.pop_front();
        // Appended: bytes already in the caller's buffer stay.
        out.insert(out.end(), next.bytes.begin(), next.bytes.end());
        m_signal.notify_all();
        return next.result;
    }

    int write(const std::vector<uint8_t>& data, std::size_t& written) override
    {
        std::lock_guard lock(m_lock);
        // The whole request is logged, even if the script takes only part of it. If 3 of 5 bytes
        // are taken and the caller sends the rest, the log holds an entry of 5 bytes and one of 2.
        m_written.emplace_back(data.begin(), data.end());
        Write next{BUS_WRITE_OK, data.size()};
        if (!m_writes.empty()) {
            next = m_writes.front();
            m_writes.pop_front();
        }
        // Capped at the size of the request: a scripted 10 for a 4-byte write reports 4.
        written = std::min(next.written, data.size());
        m_signal.notify_all();
        return next.result;
    }

    // Each write call's bytes, in order.
    std::vector<std::string> writes() const
    {
        std::lock_guard lock(m_lock);
        return m_written;
    }
    int readCalls() const
    {
        std::lock_guard lock(m_lock);
        return m_readCalls;
    }
    bool waitForWrites(std::size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [&] { return m_written.size() >= count; });
    }
    // Becomes true when the last scripted read has been taken, which may be before the reader has
    // dealt with its bytes.
    bool waitForReadsDone(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [&] { return m_reads.empty(); });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    std::deque<Read> m_reads;
    std::deque<Write> m_writes;
    std::vector<std::string> m_written;
    int m_readCalls = 0;
};

// A socket bus with scripted transport steps; it counts its calls. Its
// connect waits connectDelay (cut short by close), its reads wait a little
// and find nothing, its writes take everything.
class ScriptedSocketBus : public SocketBus {
public:
    // Closes here, while the overrides and members of this class still exist. In the base
    // destructor, virtual calls would no longer reach them.
    ~ScriptedSocketBus() override { close(); }

    std::atomic<int> connectResult{BUS_OPEN_OK};
    std::atomic<bool> configureResult{true};
    std::chrono::milliseconds connectDelay{0};
    // Runs on the configuring thread before configureResult is read, so the hook can still change
    // the outcome.
    std::function<void()> onConfigure;

    bool needsAdapterReset() override { return true; }
    std::string lastError() override { return "scripted error"; }
    int read(std::vector<uint8_t>&) override
    {
        ++m_reads;
        // Keeps a thread that reads in a loop from spinning at full speed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return BUS_READ_NOTHING;
    }
    int write(const std::vector<uint8_t>& data, std::size_t& written) override
    {
        written = data.size();
        return BUS_WRITE_OK;
    }

    int connects() const { return m_connects; }
    int disconnects() const { return m_disconnects; }
    int configures() const { return m_configures; }
    int reads() const { return m_reads; }
    // Transport steps in order: "connect", "configure", "disconnect".
    std::vector<std::string> steps() const
    {
        std::lock_guard lock(m_lock);
        return m_steps;
    }
    bool connected() const { return m_connected; }
    // Waits until close has marked the bus closed (it interrupts connect then).
    bool waitForInterrupt(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_signal.wait_for(lock, timeout, [this] { return m_interrupted; });
    }

protected:
    int connect() override
    {
        step("connect");
        ++m_connects;
        {
            std::unique_lock lock(m_lock);
            // Returns when the delay is over or close interrupts it; with a delay of 0 it doesn't
            // wait.
            m_signal.wait_for(lock, connectDelay, [this] { return m_interrupted; });
        }
        // Read after the wait, so a test may change it during the delay. An interrupt shortens the
        // wait but doesn't alter the result.
        const int result = connectResult;
        m_connected = result == BUS_OPEN_OK;
        return result;
    }
    void disconnect() override
    {
        step("disconnect");
        ++m_disconnects;
        m_connected = false;
    }
    bool configure(tvn::IDuplexBridge*) override
    {
        step("configure");
        ++m_configures;
        if (onConfigure)
            onConfigure();
        return configureResult;
    }
    void interruptConnect() override
    {
        {
            std::lock_guard lock(m_lock);
            // Stays set until clearInterrupt, so a connect that starts after the interrupt skips
            // its delay too.
            m_interrupted = true;
        }
        m_signal.notify_all();
    }
    void clearInterrupt() override
    {
        std::lock_guard lock(m_lock);
        m_interrupted = false;
    }

private:
    void step(const char* name)
    {
        std::lock_guard lock(m_lock);
        m_steps.push_back(name);
    }

    // Guards the interrupt flag and the step list; the counters below are atomic and are read
    // without it.
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_interrupted = false;
    std::vector<std::string> m_steps;
    std::atomic<int> m_connects{0};
    std::atomic<int> m_disconnects{0};
    std::atomic<int> m_configures{0};
    std::atomic<int> m_reads{0};
    std::atomic<bool> m_connected{false};
};

} // namespace torvane::test
