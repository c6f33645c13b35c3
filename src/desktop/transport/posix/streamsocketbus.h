#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <sys/socket.h>

#include "transport/posix/descriptorio.h"
#include "transport/socketbus.h"

namespace torvane {

// The part that a TCP and an RFCOMM adapter share: one connected stream
// socket. The connect is bounded and returns at once when the bus is closed
// meanwhile; reads wait 500 ms and take at most 256 bytes; writes wait 250 ms
// for each chunk. A concrete bus names the peer and maps a failed connect to
// its open result.
class StreamSocketBus : public SocketBus {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 20000;
    static constexpr int READ_TIMEOUT_MS = 500;
    static constexpr int WRITE_TIMEOUT_MS = 250;
    static constexpr std::size_t READ_CHUNK = 256;

    ~StreamSocketBus() override;

    bool needsAdapterReset() override { return true; }
    std::string lastError() override;
    int read(std::vector<uint8_t>& out) override;
    int write(const std::vector<uint8_t>& data, std::size_t& written) override;

    // Replaces the bound of the connect (tests).
    void setConnectTimeoutMs(int milliseconds) { m_connectTimeoutMs = milliseconds; }

protected:
    // Makes a stream socket of the domain and protocol and connects it to the
    // peer. Returns BUS_OPEN_OK, BUS_OPEN_NOT_CREATED, or BUS_OPEN_FAILED with
    // the system's error number in error (the socket released again); the
    // error text is kept for lastError.
    int connectSocket(int domain, int protocol, const sockaddr* peer, socklen_t size, int& error);
    // Stops the threads and releases the socket when the owner forgot to
    // close. Every concrete bus calls it first in its own destructor, while
    // the worker threads still see the whole object.
    void closeIfOpen();
    // Takes a descriptor that is already connected (tests without a radio).
    void useConnectedSocket(int fd) { m_socket = fd; }
    void setError(const std::string& text);

    void disconnect() override;
    bool configure(tvn::IDuplexBridge* bridge) override;
    void interruptConnect() override;
    void clearInterrupt() override;

private:
    // The connection; -1 when there is none. Written by connect and
    // disconnect, which never run while the worker threads use it.
    int m_socket = -1;
    int m_connectTimeoutMs = CONNECT_TIMEOUT_MS;
    CancelEvent m_cancel;
    std::mutex m_errorLock;
    std::string m_error;
};

} // namespace torvane
