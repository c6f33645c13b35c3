#pragma once

// Plays the adapter over one link to the host: the line discipline (echo,
// CR-terminated commands, the prompt), the timing of the answers, "STOPPED"
// when the host interrupts an answer, the baud-rate handshake, chunked
// writes and the injected faults, the link's own among them (copies of
// answers, unasked frames, a restart, silence). Every front end
// (in-process, TCP, pty) runs the same engine.

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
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
    // The link's clock; the engine times everything by it (latencies, copies,
    // unasked frames, the faults' times). The steady clock unless the link
    // keeps a time of its own (a pipe in virtual time returns its clock,
    // e.g. steady_clock::time_point(milliseconds(ticks))); the engine's
    // waits then read with time-outs that the link may take as that time passing.
    virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
};

// What the adapter answered to one OBD request.
struct AnsweredRequest {
    std::string command; // upper case, no spaces
    std::string answer;  // as written after the echo, prompt included (without copies glued in front)
    // When it was written, by the link's clock (an answer held behind a
    // copy: when it went out behind it).
    std::chrono::steady_clock::time_point at;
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

    // Writes on the caller's link what has fallen due by the link's time:
    // copies, unasked frames, a restart, late answers. For a pipe in virtual
    // time, which calls it as its clock moves. False when the link is gone.
    bool pump(Link& link);
    // When (by the link's clock) the next of those writes falls due; none when none is pending.
    std::optional<std::chrono::steady_clock::time_point> nextDue() const;

    // Thread-safe run-time changes; they apply from the next command.
    // The link's faults, set as a whole (a serving engine takes them up at
    // once; outside serve() their times count from the next byte fed or
    // pumped). Throws std::runtime_error on faults out of range (LinkFaults::check).
    void setLinkFaults(const LinkFaults& faults);
    LinkFaults linkFaults() const;
    void addFault(const FaultRule& rule);
    void clearFaults();
    void setLatency(const std::string& command, int ms);
    void setTiming(const Timing& timing);
    void setChunkSizes(const std::vector<size_t>& sizes);
    std::vector<std::string> commandLog() const;
    // The latest OBD requests with what the adapter answered, in order.
    std::vector<AnsweredRequest> answerLog() const;
    // Keeps at most this many of the latest commands and answers in the logs (0: none).
    void setCommandLogLimit(size_t limit);
    int baudRate() const;

private:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // A write the adapter or its link makes at a later time.
    enum class Later {
        Answer,  // a late answer or a restart's banner after a command (fault rules)
        Copy,    // the link's copy of an answer
        Held,    // what the adapter wrote while a copy was due, behind it (copyHeld)
        Unasked, // a frame the car sent unasked (its text made when due)
        Restart, // the chip restarting unasked (its text made when due)
    };
    // The link's own writes, which arrive while the adapter is busy or silent.
    static bool ofLink(Later kind) { return kind == Later::Copy || kind == Later::Held; }
    struct LaterWrite {
        Later kind;
        std::string text;
        size_t unasked = 0; // Unasked: which of the faults' unasked frames
    };

    // Takes the pending bytes up to the next CR: echo, then the command.
    bool process(Link& link, std::string& pending, std::string& line, const std::atomic<bool>& stop);
    bool runCommand(Link& link, const std::string& line, std::string& pending, const std::atomic<bool>& stop);
    // Logs the answer written at `at` and schedules its copies.
    void answered(const Reply& reply, const std::string& answer, TimePoint at);
    // Writes what the adapter says now or, while the link owes a copy and
    // keeps its order, holds it behind; `at` is when it goes out.
    bool writeOrHold(Link& link, const std::string& text, TimePoint& at);
    bool writeChunked(Link& link, const std::string& text);
    bool baudHandshake(Link& link, int rate, std::string& pending, const std::atomic<bool>& stop);
    // Waits ms; bytes that arrive go to `pending`. With `interruptible`, true
    // is returned as soon as a byte arrives. The link's copies fall due meanwhile.
    bool wait(Link& link, int ms, bool interruptible, std::string& pending, const std::atomic<bool>& stop,
              bool& linkGone);
    // Writes the later writes due by the link's time; while the adapter is
    // busy with a command (`idle` false) only the link's own. False when the link is gone.
    bool writeDue(Link& link, bool idle);
    // Starts counting the link's time when nothing counts it yet, and takes up changed faults.
    void followLink(TimePoint now);

    // All guarded by m_lock.
    void follow(TimePoint now);
    void startLink(TimePoint now);
    void schedule(TimePoint now);
    // When the last write the link owes (a copy, or what is held behind one) goes out; none when it owes none.
    std::optional<TimePoint> owed() const;
    // The delay of the next copy: drawn, and late now and then.
    int64_t nextCopyDelayMs();
    // The lines of one kind of unasked frames as the adapter prints them now.
    std::vector<std::string> unaskedLines(const UnaskedFrames& frames);
    // Frames of service 01 `pid` carrying `value` in the adapter's format of the moment.
    std::vector<std::string> valuedFrames(uint8_t pid, const Bytes& value);
    std::optional<TimePoint> firstDue(bool idle) const;
    bool silent(TimePoint now) const;
    // Takes the frames monitored by `now` when unasked frames are printed
    // inside answers; they wait in m_monitored for the next answer off the bus.
    void monitor(TimePoint now);

    mutable std::mutex m_lock; // guards the adapter and the link's state against the API's callers
    Adapter m_adapter;
    int m_protocol;    // the car's (the scenario's) protocol
    uint8_t m_padding; // its CAN padding byte
    // The command being typed: adapter state, kept across links and transcripts
    // (bytes without their CR wait for it, whoever connects next).
    std::string m_line;
    size_t m_chunkIndex = 0;                      // next chunk size to use
    std::multimap<TimePoint, LaterWrite> m_later; // by the link time they fall due
    LinkFaults m_faults;
    bool m_faultsChanged = false;
    bool m_serving = false;
    bool m_linkCounted = false; // m_linkStart holds the current link's start
    TimePoint m_linkStart;
    bool m_restarted = false;            // the restart of the faults set happened
    std::vector<TimePoint> m_nextInside; // by unasked frames printed inside answers: the next one (max: none)
    std::deque<std::string> m_monitored; // lines of unasked frames for the next answer off the bus
    std::string m_glued;                 // copies waiting for the next answer
    std::mt19937 m_random;               // draws the copies' delays; seeded afresh with the faults
    uint64_t m_copiesMade = 0;           // copies scheduled since the faults were set
    std::deque<AnsweredRequest> m_answers;
    size_t m_answerLogLimit = Adapter::DEFAULT_COMMAND_LOG_LIMIT;
};

} // namespace elmsim
