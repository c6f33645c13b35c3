#pragma once

#include <string>

namespace torvane {

// A Wi-Fi adapter as the connection options know it: dotted IPv4 address and
// TCP port. Immutable; shared by pointer.
class TcpDeviceModel {
public:
    TcpDeviceModel(std::string address, unsigned int port);

    const std::string& address() const { return m_address; }
    unsigned int port() const { return m_port; }

    // A port a TCP connection can reach: 1 to 65535.
    static bool isUsablePort(unsigned int port) { return port >= 1 && port <= 65535; }
    // Whether a connection can be tried: an address and a usable port.
    bool isUsable() const { return !m_address.empty() && isUsablePort(m_port); }

private:
    const std::string m_address;
    const unsigned int m_port;
};

} // namespace torvane
