#pragma once

#include <cstdint>
#include <string>

#include <netinet/in.h>

#include "transport/posix/streamsocketbus.h"

namespace torvane {

// One IPv4 TCP client connection to a Wi-Fi adapter.
class TcpBus : public StreamSocketBus {
public:
    // address: dotted IPv4 text; text that does not parse makes connect fail.
    TcpBus(const std::string& address, uint16_t port);
    ~TcpBus() override;

protected:
    int connect() override;

private:
    sockaddr_in m_peer{};
    bool m_addressValid = false;
};

} // namespace torvane
