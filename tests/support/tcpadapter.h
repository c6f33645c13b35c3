#pragma once

// A scripted ELM327 behind a real TCP socket on 127.0.0.1, answering in real
// time, for the tests of the adapter link that virtual time cannot show: the
// library's byte pipe and its pump threads, the kernel's TCP stack between
// them and the adapter, Nagle's algorithm holding small writes back. The
// adapter queues commands that come in while it is busy (as emulators and
// Wi-Fi bridges do) and takes `obdMs` over an OBD request (a range: each
// request a time drawn from it) and `atMs` over an AT command; a command line
// may have a time of its own, and the next occurrences of a line may be
// scripted (an answer of their own, after a time of their own). The
// simulator's engine plays the chip and the car; the answers to the
// live-data requests 010C and 010D carry a count of the requests answered, so
// that a test tells from a value which request it answers. They are shaped
// as the chip would print them in the state the host set: the echo, the
// headers and the spaces follow the commands the adapter took, and a restart
// brings their defaults back. An answer is written in two writes, its text
// and then its prompt: without TCP_NODELAY the kernel holds the small prompt
// until the first write is acknowledged.
// Faults: an answer (or every answer for a while) written again later, bytes
// written into a request (a stray prompt, an unasked line), unasked bytes
// written at a steady pace, a start-up banner (the adapter restarting as its
// port opens), a restart in place of the answer to the sync command, a
// command the adapter no longer answers, a command always answered with a
// text of its own (a bridge that puts a line end before the identity).
// With `stopOnCharacter`, the adapter does not queue: as a real ELM327, it
// stops the command it is busy with at the first byte that comes in (see
// Options).
//
// The listening socket is ready when the constructor returns: a client that
// connects then is accepted, with no wait on either side.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "countedanswer.h"
#include "engine.h"
#include "scenario.h"

namespace realtime {

using Clock = std::chrono::steady_clock;

inline uint32_t MsSince(Clock::time_point start)
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class TcpAdapter {
public:
    struct Options {
        uint32_t obdMinMs = 40; // an OBD request takes from obdMinMs
        uint32_t obdMaxMs = 40; // to obdMaxMs
        uint32_t atMs = 1;      // an AT command
        bool nagle = true;      // false: TCP_NODELAY, every write goes at once
        unsigned seed = 1;
        // As a real chip: the first byte that comes in while a command is
        // being answered stops it. Its answer is never written; the adapter
        // writes STOPPED and its prompt at once, the byte is lost, and the
        // rest of its line (to the CR) is a command of its own ("ATI" so
        // becomes "TI", answered "?"). False: commands that come while the
        // adapter is busy wait their turn.
        bool stopOnCharacter = false;
    };

    // What the chip prints when a byte stops the command it is busy with.
    static constexpr const char* STOPPED = "STOPPED\r\r>";

    // What the chip prints as it starts: its identity between blank lines,
    // and a prompt.
    static constexpr const char* BANNER = "\r\rELM327 v1.5\r\r>";

    explicit TcpAdapter(Options options)
        : m_options(options)
        , m_engine(elmsim::Scenario::load("petrol_can"))
        , m_random(options.seed)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 1);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_reader = std::thread([this] { readCommands(); });
        m_writer = std::thread([this] { writeAnswers(); });
    }

    ~TcpAdapter()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        ::shutdown(m_listener, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_socket >= 0)
                ::shutdown(m_socket, SHUT_RDWR);
        }
        m_reader.join();
        m_writer.join();
        if (m_socket >= 0)
            ::close(m_socket);
        ::close(m_listener);
    }

    TcpAdapter(const TcpAdapter&) = delete;
    TcpAdapter& operator=(const TcpAdapter&) = delete;

    uint16_t port() const { return m_port; }

    // The command `line` takes from minMs to maxMs (instead of the time of
    // its kind).
    void answerTime(const std::string& line, uint32_t minMs, uint32_t maxMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_times[line] = {minMs, maxMs};
    }
    // The next `times` occurrences of `line` (after those scripted before)
    // are answered after `ms` with `text` and a prompt ("": with the
    // adapter's usual answer).
    void scriptNext(const std::string& line, uint32_t ms, const std::string& text = "", int times = 1)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (int n = 0; n < times; ++n)
            m_script[line].push_back({ms, text});
    }
    // The start-up banner comes when the first command comes in, before that
    // command is taken (a USB adapter that restarts as its port opens).
    void bannerOnFirstCommand()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bannerOnFirstCommand = true;
    }
    // The start-up banner comes `ms` after the host's connection is accepted.
    void bannerAfterAccept(uint32_t ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bannerAfterAcceptMs = static_cast<int>(ms);
    }
    // The adapter restarts on the next sync command (ATI) instead of
    // answering it: it is back at its defaults and prints its banner
    // `restartMs` later (the command's own time added), taking no command
    // before.
    void restartOnNextSync(uint32_t restartMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_restartOnSync = true;
        m_restartMs = restartMs;
    }
    // From now on `line` is answered with `text` and a prompt, in its usual
    // time (a script for its next occurrences comes first).
    void answerAlways(const std::string& line, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answers[line] = text;
    }
    // From now on `line` is dropped as it comes in: no answer, no prompt.
    void silence(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_silenced.insert(line);
    }
    // The next answer to 010C or 010D is written again `afterMs` later.
    void copyNextAnswer(uint32_t afterMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_copyAfterMs = static_cast<int>(afterMs);
    }
    // Every answer written in the next `forMs` is written again `afterMs`
    // later. The first copy is the fault (see faultWrittenAt): the onset of
    // the run is what the reads after it are measured from.
    void copyEveryAnswer(uint32_t afterMs, uint32_t forMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_copyEveryAfterMs = afterMs;
        m_copyEveryUntil = Clock::now() + std::chrono::milliseconds(forMs);
        m_copyRunStarts = true;
    }
    // `afterMs` after the next 010C or 010D comes in, `bytes` are written.
    void strayIntoNextRequest(uint32_t afterMs, std::string bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strayAfterMs = static_cast<int>(afterMs);
        m_stray = std::move(bytes);
    }
    // `bytes` written every `periodMs` for `forMs` from now.
    void unaskedEvery(uint32_t periodMs, const std::string& bytes, uint32_t forMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const Clock::time_point now = Clock::now();
        for (uint32_t at = periodMs; at <= forMs; at += periodMs)
            m_extras.emplace(now + std::chrono::milliseconds(at), Extra{bytes, false});
        m_changed.notify_all();
    }
    // The adapter takes commands and answers none.
    void freeze()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frozen = true;
    }
    // Waits up to `timeoutMs` for the host to have written `count` commands.
    bool awaitCommands(std::size_t count, uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_commands.size() >= count; });
    }
    // When the last fault's extra bytes were written (epoch: none yet).
    Clock::time_point faultWrittenAt() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_faultAt;
    }
    // How often a byte stopped the command the adapter was busy with.
    int stops() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stops;
    }
    // How often the adapter restarted (a banner written).
    int restarts() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_restarts;
    }

    // The commands the host wrote, in order.
    std::vector<std::string> commands() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_commands;
    }
    // The last `lines` lines of the dialogue, for a failure's message: what
    // came in ("->") and what was written ("<-"), CR shown as \r, each at
    // its time since the connection was accepted.
    std::string dialogue(std::size_t lines = 60) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string out = "dialogue, last lines:\n";
        for (std::size_t n = m_dialogue.size() > lines ? m_dialogue.size() - lines : 0; n < m_dialogue.size(); ++n)
            out += "  " + m_dialogue[n] + "\n";
        return out;
    }
    // The count the answer to the n-th command carries (-1: not a counted
    // request, or not answered yet).
    int countOfCommand(std::size_t n) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_countOf.find(n);
        return it == m_countOf.end() ? -1 : it->second;
    }
    // The count an answer's value stands for.
    static int countOf(uint8_t pid, double value)
    {
        return pid == 0x0C ? static_cast<int>(value / 64.0 + 0.5) : static_cast<int>(value + 0.5);
    }

private:
    struct Command {
        std::size_t index;
        std::string line;
        Clock::time_point arrived;
    };
    // How a command is answered: after `ms`, with `text` ("": the usual
    // answer), or with a restart.
    struct Step {
        uint32_t ms = 0;
        std::string text;
        bool restart = false;
    };
    struct Extra {
        std::string bytes;
        bool restart = false; // the adapter restarts as it writes them
    };

    void readCommands()
    {
        const int socket = ::accept(m_listener, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stop) {
                if (socket >= 0)
                    ::close(socket);
                return;
            }
            m_socket = socket;
            if (socket < 0)
                return;
            m_acceptedAt = Clock::now();
            const int noDelay = m_options.nagle ? 0 : 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
            if (m_bannerAfterAcceptMs >= 0)
                m_extras.emplace(Clock::now() + std::chrono::milliseconds(m_bannerAfterAcceptMs), Extra{BANNER, true});
        }
        m_changed.notify_all();
        std::string written;      // the line as the host writes it
        std::string taken;        // what the adapter keeps of it
        bool stoppedByIt = false; // its first byte stopped a command
        char buffer[512];
        for (;;) {
            const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            std::lock_guard<std::mutex> lock(m_lock);
            // Bytes are taken one by one, as the chip takes them: the first
            // one that comes while it is busy stops the command, whatever
            // else came in the same segment.
            for (ssize_t n = 0; n < got; ++n) {
                const char c = buffer[n];
                if (m_options.stopOnCharacter && !m_queue.empty()) {
                    stopLocked();
                    // The byte is lost; a CR that stopped a command ends no line.
                    if (c != '\r') {
                        written.push_back(c);
                        stoppedByIt = true;
                    }
                    continue;
                }
                if (c != '\r') {
                    written.push_back(c);
                    taken.push_back(c);
                    continue;
                }
                takeLineLocked(written, taken, stoppedByIt);
                written.clear();
                taken.clear();
                stoppedByIt = false;
            }
            m_changed.notify_all();
        }
    }

    // A command line has come in: `written` as the host wrote it (what
    // commands() lists), `taken` what the adapter kept of it (all of it,
    // unless its first byte stopped a command: `stoppedByIt`).
    void takeLineLocked(const std::string& written, const std::string& taken, bool stoppedByIt)
    {
        const Clock::time_point now = Clock::now();
        if (m_bannerOnFirstCommand && m_commands.empty())
            m_extras.emplace(now, Extra{BANNER, true});
        if (m_strayAfterMs >= 0 && counted(taken)) {
            m_extras.emplace(now + std::chrono::milliseconds(m_strayAfterMs), Extra{m_stray, false});
            m_faultExtras.insert(now + std::chrono::milliseconds(m_strayAfterMs));
            m_strayAfterMs = -1;
        }
        m_commands.push_back(written);
        const bool dropped = m_frozen || m_silenced.count(taken) > 0;
        noteLocked("-> " + written + (stoppedByIt ? " (taken: " + taken + ")" : std::string()) +
                   (dropped ? " (dropped)" : ""));
        // A line of one byte that stopped a command leaves nothing to take.
        if ((stoppedByIt && taken.empty()) || dropped)
            return;
        m_queue.push_back({m_commands.size() - 1, taken, now});
    }

    void noteLocked(const std::string& text)
    {
        std::string shown;
        for (char c : text) {
            if (c == '\r')
                shown += "\\r";
            else
                shown.push_back(c);
        }
        if (m_dialogue.size() == DIALOGUE_KEPT)
            m_dialogue.pop_front();
        m_dialogue.push_back(std::to_string(MsSince(m_acceptedAt)) + " ms " + shown);
    }

    // A byte came in while the adapter was busy (stopOnCharacter): the
    // command is dropped unanswered and the chip says so at once (with the
    // command's echo, which the chip prints as the command comes in).
    void stopLocked()
    {
        const Command stopped = m_queue.front();
        m_queue.clear();
        ++m_stops;
        writeLocked(echoed(stopped.line) + STOPPED, true);
    }

    static bool counted(const std::string& line) { return line == "010C" || line == "010D"; }

    void writeAnswers()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        Clock::time_point busyUntil = Clock::now();
        bool running = false; // the head of the queue is being answered
        int stopsBefore = 0;  // how many commands had been stopped as it started
        Clock::time_point done;
        Step step;
        while (!m_stop) {
            // A byte stopped the command being answered: the adapter is free.
            if (running && m_stops != stopsBefore) {
                running = false;
                busyUntil = Clock::now();
            }
            if (!running && !m_queue.empty()) {
                const Command& head = m_queue.front();
                const Clock::time_point start = std::max(head.arrived, busyUntil);
                step = plan(head.line);
                done = start + std::chrono::milliseconds(step.ms);
                running = true;
                stopsBefore = m_stops;
            }
            Clock::time_point next = Clock::time_point::max();
            if (running)
                next = done;
            if (!m_extras.empty())
                next = std::min(next, m_extras.begin()->first);
            if (next == Clock::time_point::max()) {
                m_changed.wait(lock);
                continue;
            }
            if (Clock::now() < next) {
                m_changed.wait_until(lock, next);
                continue;
            }
            if (!m_extras.empty() && m_extras.begin()->first <= Clock::now() &&
                (!running || m_extras.begin()->first <= done)) {
                const auto extra = m_extras.begin();
                if (m_faultExtras.erase(extra->first) > 0)
                    m_faultAt = Clock::now();
                const Extra bytes = extra->second;
                m_extras.erase(extra);
                if (bytes.restart)
                    restartLocked();
                writeLocked(bytes.bytes, false);
                continue;
            }
            const Command head = m_queue.front();
            m_queue.pop_front();
            running = false;
            busyUntil = done;
            std::string reply;
            if (step.restart) {
                restartLocked();
                reply = BANNER;
            } else {
                reply = answer(head, step);
            }
            writeLocked(reply, true);
            const bool copyThis = m_copyAfterMs >= 0 && counted(head.line);
            const bool copyEvery = !copyThis && Clock::now() < m_copyEveryUntil;
            if (copyThis || copyEvery) {
                const uint32_t after = copyThis ? static_cast<uint32_t>(m_copyAfterMs) : m_copyEveryAfterMs;
                const Clock::time_point at = Clock::now() + std::chrono::milliseconds(after);
                m_extras.emplace(at, Extra{reply, false});
                if (copyThis || m_copyRunStarts)
                    m_faultExtras.insert(at);
                if (copyThis)
                    m_copyAfterMs = -1;
                else
                    m_copyRunStarts = false;
            }
        }
    }

    // How the command is answered: its script's next step, else its own
    // time or that of its kind, with its own answer or the usual one.
    Step plan(const std::string& line)
    {
        const auto scripted = m_script.find(line);
        if (scripted != m_script.end() && !scripted->second.empty()) {
            const Step step = scripted->second.front();
            scripted->second.pop_front();
            return step;
        }
        if (line == "ATI" && m_restartOnSync) {
            m_restartOnSync = false;
            return {m_options.atMs + m_restartMs, "", true};
        }
        const auto always = m_answers.find(line);
        const std::string text = always == m_answers.end() ? std::string() : always->second;
        const auto own = m_times.find(line);
        if (own != m_times.end()) {
            std::uniform_int_distribution<uint32_t> pick(own->second.first, own->second.second);
            return {pick(m_random), text};
        }
        // Only hex digits go to the car; the chip answers anything else
        // itself (an AT command, or "?" to a line it does not know).
        if (!isRequest(line))
            return {m_options.atMs, text};
        std::uniform_int_distribution<uint32_t> pick(m_options.obdMinMs, m_options.obdMaxMs);
        return {pick(m_random), text};
    }

    static bool isRequest(const std::string& line)
    {
        return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ' ';
        });
    }

    // The adapter's answer to a command, prompt included; the settings it
    // changes are taken as the chip takes them.
    std::string answer(const Command& command, const Step& step)
    {
        std::string reply;
        if (!step.text.empty()) {
            reply = echoed(command.line) + step.text + "\r\r>";
        } else if (counted(command.line)) {
            const uint8_t pid = command.line == "010C" ? 0x0C : 0x0D;
            const int n = ++m_counts[pid] % 256;
            m_countOf[command.index] = n;
            reply = echoed(command.line) + shaped(obd::test::countedAnswer(pid, n));
        } else {
            reply = m_engine.transcript(command.line + "\r");
        }
        takeSettings(command.line);
        return reply;
    }

    // The command line as the chip echoes it, when its echo is on.
    std::string echoed(const std::string& line) const { return m_echo ? line + "\r" : std::string(); }

    // A counted answer ("7E8 04 41 0C 12 00\r\r>") as the chip prints it in
    // its state: without the identifier and the length byte when the
    // headers are off, without spaces when they are off.
    std::string shaped(std::string text) const
    {
        if (!m_headers) {
            const std::size_t second = text.find(' ', text.find(' ') + 1);
            text.erase(0, second + 1);
        }
        if (!m_spaces)
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    }

    // The settings the shaped answers follow, as the chip takes `line`.
    void takeSettings(const std::string& line)
    {
        if (line == "ATZ" || line == "ATWS" || line == "ATD") {
            defaultSettings();
        } else if (line.size() == 4 && line.rfind("AT", 0) == 0 && (line[3] == '0' || line[3] == '1')) {
            const bool on = line[3] == '1';
            if (line[2] == 'E')
                m_echo = on;
            else if (line[2] == 'H')
                m_headers = on;
            else if (line[2] == 'S')
                m_spaces = on;
        }
    }

    void defaultSettings()
    {
        m_echo = true;
        m_headers = false;
        m_spaces = true;
    }

    // The chip starts again with its defaults.
    void restartLocked()
    {
        m_engine.transcript("ATZ\r");
        defaultSettings();
        ++m_restarts;
    }

    // Writes an answer: its text, then its prompt in a write of its own.
    void writeLocked(const std::string& bytes, bool splitPrompt)
    {
        if (m_socket < 0)
            return;
        noteLocked("<- " + bytes);
        if (splitPrompt && bytes.size() > 1 && bytes.back() == '>') {
            ::send(m_socket, bytes.data(), bytes.size() - 1, MSG_NOSIGNAL);
            ::send(m_socket, ">", 1, MSG_NOSIGNAL);
        } else {
            ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
    }

    const Options m_options;
    elmsim::Engine m_engine;
    std::mt19937 m_random;
    int m_listener = -1;
    int m_socket = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_frozen = false;
    std::deque<Command> m_queue;
    std::map<std::string, std::pair<uint32_t, uint32_t>> m_times;
    std::map<std::string, std::deque<Step>> m_script;
    std::map<std::string, std::string> m_answers;
    std::set<std::string> m_silenced;
    std::multimap<Clock::time_point, Extra> m_extras;
    std::multiset<Clock::time_point> m_faultExtras;
    Clock::time_point m_faultAt{};
    int m_copyAfterMs = -1;
    uint32_t m_copyEveryAfterMs = 0;
    Clock::time_point m_copyEveryUntil{};
    bool m_copyRunStarts = false;
    int m_strayAfterMs = -1;
    std::string m_stray;
    bool m_bannerOnFirstCommand = false;
    int m_bannerAfterAcceptMs = -1;
    bool m_restartOnSync = false;
    uint32_t m_restartMs = 0;
    int m_restarts = 0;
    int m_stops = 0;
    // The chip's settings that shape the counted answers (its defaults).
    bool m_echo = true;
    bool m_headers = false;
    bool m_spaces = true;
    std::vector<std::string> m_commands;
    Clock::time_point m_acceptedAt;
    // The dialogue's last lines (a flood of unasked frames keeps no more).
    static constexpr std::size_t DIALOGUE_KEPT = 2000;
    std::deque<std::string> m_dialogue;
    std::map<std::size_t, int> m_countOf;
    std::map<uint8_t, int> m_counts;
    std::thread m_reader;
    std::thread m_writer;
};

} // namespace realtime
