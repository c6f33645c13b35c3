#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <netinet/in.h>

#include "core/socketbus.h"
#include "pal/posix/descriptorio.h"

namespace torvane {

// One IPv4 TCP client connection to a Wi-Fi adapter. The connect waits at
// most 20 s and returns at once when the bus is closed meanwhile; reads wait
// 500 ms and take at most 256 bytes; writes wait 250 ms for each chunk.
class TcpBus : public SocketBus {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 20000;
    static constexpr int READ_TIMEOUT_MS = 500;
    static constexpr int WRITE_TIMEOUT_MS = 250;
    static constexpr std::size_t READ_CHUNK = 256;

    // address: dotted IPv4 text; text that does not parse makes connect fail.
    TcpBus(const std::string& address, uint16_t port);
    ~TcpBus() override;

    bool needsAdapterReset() override { return true; }
    std::string lastError() override;
    int read(std::vector<uint8_t>& out) override;
    int write(const std::vector<uint8_t>& data, std::size_t& written) override;

    // Replaces the bound of the connect (tests).
    void setConnectTimeoutMs(int milliseconds) { m_connectTimeoutMs = milliseconds; }

protected:
    int connect() override;
    void disconnect() override;
    bool configure(tvn::IDuplexBridge* bridge) override;
    void interruptConnect() override;
    void clearInterrupt() override;

private:
    void setError(const std::string& text);

    // The connection; -1 when there is none. Written by connect and
    // disconnect, which never run while the worker threads use it.
    int m_socket = -1;
    sockaddr_in m_peer{};
    bool m_addressValid = false;
    int m_connectTimeoutMs = CONNECT_TIMEOUT_MS;
    CancelEvent m_cancel;
    std::mutex m_errorLock;
    std::string m_error;
};

} // namespace torvane
