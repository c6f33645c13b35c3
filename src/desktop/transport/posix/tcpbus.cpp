/*
 * Connects to an IPv4 peer whose address is parsed once, in the constructor, and gives two connect
 * errors results of their own.
 */
#include "transport/posix/tcpbus.h"

#include <arpa/inet.h>
#include <cerrno>

#include "common/tracelogger.h"
#include "transport/posix/systemerrortext.h"

namespace torvane {

TcpBus::TcpBus(const std::string& address, uint16_t port)
{
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(port);
    // inet_pton does not resolve names: a host name yields 0 here, and connect then fails with
    // EINVAL before making a socket.
    m_addressValid = ::inet_pton(AF_INET, address.c_str(), &m_peer.sin_addr) == 1;
}

TcpBus::~TcpBus()
{
    closeIfOpen();
}

int TcpBus::connect()
{
    LOG_INFO << "connect";
    if (!m_addressValid) {
        // Nothing is sent anywhere for an address that is not one.
        setError(systemErrorText(EINVAL));
        return BUS_OPEN_FAILED;
    }
    int error = 0;
    const int result = connectSocket(AF_INET, 0, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer, error);
    // Success and a socket that was never made pass through unchanged.
    if (result != BUS_OPEN_FAILED)
        return result;
    if (error == ECONNREFUSED)
        return BUS_OPEN_REFUSED;
    if (error == EHOSTDOWN)
        return BUS_OPEN_HOST_DOWN;
    return BUS_OPEN_FAILED;
}

} // namespace torvane
