#pragma once

// Plays the adapter over one link to the host: the line discipline (echo,
// CR-terminated commands, the prompt), the timing of the answers, "STOPPED"
// when the host interrupts an answer, the baud-rate handshake, chunked
// writes and the injected faults. Every front end (in-process, TCP, pty)
// runs the same engine.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "adapter.h"
#include "scenario.h"

namespace elmsim {

// What a byte sent at the wrong serial rate turns into on the other side:
// never a CR or a prompt, so a garbled line never ends.
char Garble(char c);

// The host side of the wire, as one front end provides it.
class Link {
public:
    virtual ~Link() = default;
    // Waits up to timeoutMs for bytes from the host and appends them.
    // False when the link is gone.
    virtual bool read(std::string& bytes, int timeoutMs) = 0;
    // False when the link is gone.
    virtual bool write(const std::string& bytes) = 0;
    // The adapter's serial rate changed (links that model the rate garble
    // traffic while host and adapter disagree).
    virtual void setAdapterBaudRate(int rate) { (void)rate; }
    // The adapter drops the connection.
    virtual void close() {}
};

class Engine {
public:
    explicit Engine(const Scenario& scenario);

    // Serves the link until `stop` is set or the link is gone. Adapter state
    // persists across calls (a new TCP client meets the same adapter).
    void serve(Link& link, const std::atomic<bool>& stop);

    // Runs `input` through the engine at once and returns everything the
    // adapter wrote (no real link; waits are still honoured).
    std::string transcript(const std::string& input);
    // The same on the caller's link: every write (chunk by chunk) and a
    // closing of the link reach it; its read serves only the waits.
    void feed(Link& link, const std::string& input);

    // Thread-safe run-time changes; they apply from the next command.
    void addFault(const FaultRule& rule);
    void clearFaults();
    void setLatency(const std::string& command, int ms);
    void setTiming(const Timing& timing);
    void setChunkSizes(const std::vector<size_t>& sizes);
    std::vector<std::string> commandLog() const;
    // Keeps at most this many of the latest commands in the log (0: none).
    void setCommandLogLimit(size_t limit);
    int baudRate() const;

private:
    using Clock = std::chrono::steady_clock;

    // Takes the pending bytes up to the next CR: echo, then the command.
    bool process(Link& link, std::string& pending, std::string& line, const std::atomic<bool>& stop);
    bool runCommand(Link& link, const std::string& line, std::string& pending, const std::atomic<bool>& stop);
    bool writeChunked(Link& link, const std::string& text);
    bool baudHandshake(Link& link, int rate, std::string& pending, const std::atomic<bool>& stop);
    // Waits ms; bytes that arrive go to `pending`. With `interruptible`, true
    // is returned as soon as a byte arrives.
    bool wait(Link& link, int ms, bool interruptible, std::string& pending, const std::atomic<bool>& stop,
              bool& linkGone);

    mutable std::mutex m_lock; // guards m_adapter against the API setters
    Adapter m_adapter;
    // The command being typed: adapter state, kept across links and transcripts
    // (bytes without their CR wait for it, whoever connects next).
    std::string m_line;
    size_t m_chunkIndex = 0; // next chunk size to use (guarded by m_lock)
    bool m_lateDue = false;
    Clock::time_point m_lateAt;
    std::string m_lateText;
};

} // namespace elmsim
