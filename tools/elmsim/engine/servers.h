#pragma once

// The simulator's stand-alone front ends: a TCP server on 127.0.0.1 (like a
// Wi-Fi adapter) and a pseudo-terminal (like a USB serial adapter). Each
// runs the engine on a thread of its own until stop() or destruction. The
// adapter keeps its state across clients, as a real one does.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine.h"
#include "scenario.h"

namespace elmsim {

class TcpServer {
public:
    explicit TcpServer(const Scenario& scenario);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port) and starts serving one
    // client at a time. Throws std::runtime_error when it cannot listen.
    void start(uint16_t port);
    void stop();
    uint16_t port() const { return m_port; }
    Engine& engine() { return m_engine; }

private:
    void run();

    Engine m_engine;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class PtyServer {
public:
    explicit PtyServer(const Scenario& scenario);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens a pseudo-terminal and starts serving it. Throws
    // std::runtime_error when none can be opened.
    void start();
    void stop();
    // The terminal a client opens (/dev/pts/N).
    const std::string& path() const { return m_path; }
    Engine& engine() { return m_engine; }

private:
    void run();

    Engine m_engine;
    int m_master = -1;
    int m_slave = -1; // kept open so the terminal survives clients that come and go
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace elmsim
