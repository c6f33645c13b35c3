#pragma once

// A scripted ELM327 behind a real TCP socket on 127.0.0.1, answering in real
// time, for the tests of the adapter link that virtual time cannot show: the
// library's byte pipe and its pump threads, the kernel's TCP stack between
// them and the adapter, Nagle's algorithm holding small writes back. The
// adapter queues commands that come in while it is busy (as emulators and
// Wi-Fi bridges do) and takes `obdMs` over an OBD request (a range: each
// request a time drawn from it) and `atMs` over an AT command. The
// simulator's engine plays the chip and the car; the answers to the
// live-data requests 010C and 010D carry a count of the requests answered, so
// that a test tells from a value which request it answers. An answer is
// written in two writes, its text and then its prompt: without TCP_NODELAY
// the kernel holds the small prompt until the first write is acknowledged.
// Faults: an answer written again later, bytes written into a request (a
// stray prompt, an unasked line), unasked bytes written at a steady pace.
//
// The listening socket is ready when the constructor returns: a client that
// connects then is accepted, with no wait on either side.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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
    };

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

    // The next answer to 010C or 010D is written again `afterMs` later.
    void copyNextAnswer(uint32_t afterMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_copyAfterMs = static_cast<int>(afterMs);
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
            m_extras.emplace(now + std::chrono::milliseconds(at), bytes);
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

    // The commands the host wrote, in order.
    std::vector<std::string> commands() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_commands;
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
            const int noDelay = m_options.nagle ? 0 : 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        }
        m_changed.notify_all();
        std::string input;
        char buffer[512];
        for (;;) {
            const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            input.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = input.find('\r')) != std::string::npos) {
                std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                std::lock_guard<std::mutex> lock(m_lock);
                const Clock::time_point now = Clock::now();
                if (m_strayAfterMs >= 0 && counted(line)) {
                    m_extras.emplace(now + std::chrono::milliseconds(m_strayAfterMs), m_stray);
                    m_faultExtras.insert(now + std::chrono::milliseconds(m_strayAfterMs));
                    m_strayAfterMs = -1;
                }
                m_commands.push_back(line);
                if (!m_frozen)
                    m_queue.push_back({m_commands.size() - 1, std::move(line), now});
                m_changed.notify_all();
            }
        }
    }

    static bool counted(const std::string& line) { return line == "010C" || line == "010D"; }

    void writeAnswers()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        Clock::time_point busyUntil = Clock::now();
        bool running = false; // the head of the queue is being answered
        Clock::time_point done;
        while (!m_stop) {
            if (!running && !m_queue.empty()) {
                const Command& head = m_queue.front();
                const Clock::time_point start = std::max(head.arrived, busyUntil);
                done = start + std::chrono::milliseconds(answerMs(head.line));
                running = true;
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
                const std::string bytes = extra->second;
                m_extras.erase(extra);
                writeLocked(bytes, false);
                continue;
            }
            const Command head = m_queue.front();
            m_queue.pop_front();
            running = false;
            busyUntil = done;
            const std::string reply = answer(head);
            writeLocked(reply, true);
            if (m_copyAfterMs >= 0 && counted(head.line)) {
                const Clock::time_point at = Clock::now() + std::chrono::milliseconds(m_copyAfterMs);
                m_extras.emplace(at, reply);
                m_faultExtras.insert(at);
                m_copyAfterMs = -1;
            }
        }
    }

    uint32_t answerMs(const std::string& line)
    {
        if (line.size() >= 2 && (line[0] == 'A' || line[0] == 'a'))
            return m_options.atMs;
        std::uniform_int_distribution<uint32_t> pick(m_options.obdMinMs, m_options.obdMaxMs);
        return pick(m_random);
    }

    // The adapter's answer to a command, prompt included.
    std::string answer(const Command& command)
    {
        if (counted(command.line)) {
            const uint8_t pid = command.line == "010C" ? 0x0C : 0x0D;
            const int n = ++m_counts[pid] % 256;
            m_countOf[command.index] = n;
            return obd::test::countedAnswer(pid, n);
        }
        return m_engine.transcript(command.line + "\r");
    }

    // Writes an answer: its text, then its prompt in a write of its own.
    void writeLocked(const std::string& bytes, bool splitPrompt)
    {
        if (m_socket < 0)
            return;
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
    std::multimap<Clock::time_point, std::string> m_extras;
    std::multiset<Clock::time_point> m_faultExtras;
    Clock::time_point m_faultAt{};
    int m_copyAfterMs = -1;
    int m_strayAfterMs = -1;
    std::string m_stray;
    std::vector<std::string> m_commands;
    std::map<std::size_t, int> m_countOf;
    std::map<uint8_t, int> m_counts;
    std::thread m_reader;
    std::thread m_writer;
};

} // namespace realtime
