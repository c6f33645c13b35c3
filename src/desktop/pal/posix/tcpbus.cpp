/*
 * Runs an IPv4 TCP connection as a socket bus. The constructor prepares the peer address, connect
 * makes the socket and waits for the connection within a time limit, and read and write use it
 * until disconnect. Connect failures are told apart by result code and also leave a text for
 * lastError.
 */
#include "pal/posix/tcpbus.h"

#include <arpa/inet.h>
#include <cerrno>
#include <unistd.h>

#include "pal/posix/systemerrortext.h"
#include "tracelogger.h"

namespace torvane {

TcpBus::TcpBus(const std::string& address, uint16_t port)
{
    m_peer.sin_family = AF_INET;
    // The socket API wants the port in network byte order: 35000 (0x88B8) is stored as the bytes
    // 88 B8.
    m_peer.sin_port = htons(port);
    m_addressValid = ::inet_pton(AF_INET, address.c_str(), &m_peer.sin_addr) == 1;
}

TcpBus::~TcpBus()
{
    // An owner that forgot to close: stop the threads before the socket goes.
    if (m_socket >= 0)
        close();
}

std::string TcpBus::lastError()
{
    // The copy is made while the lock is held, so a setError on another thread cannot change the
    // text midway.
    std::lock_guard lock(m_errorLock);
    return m_error;
}

void TcpBus::setError(const std::string& text)
{
    std::lock_guard lock(m_errorLock);
    m_error = text;
}

int TcpBus::connect()
{
    LOG_INFO << "connect";
    if (!m_addressValid) {
        // Nothing is sent anywhere for an address that is not one.
        setError(systemErrorText(EINVAL));
        return BUS_OPEN_FAILED;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(systemErrorText(errno));
        return BUS_OPEN_NOT_CREATED;
    }
    // Stored first so that the disconnect after a failed connect finds the descriptor and closes
    // it.
    m_socket = fd;
    int error = 0;
    if (connectWithTimeout(fd, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer, m_cancel.fd(),
                           m_connectTimeoutMs, error) == 0)
        return BUS_OPEN_OK;
    setError(systemErrorText(error));
    disconnect();
    // The cause sits in a local variable, so the close inside disconnect cannot overwrite it as it
    // could errno. Refusal and a host that is down get their own results; other causes share
    // BUS_OPEN_FAILED.
    if (error == ECONNREFUSED)
        return BUS_OPEN_REFUSED;
    if (error == EHOSTDOWN)
        return BUS_OPEN_HOST_DOWN;
    return BUS_OPEN_FAILED;
}

void TcpBus::disconnect()
{
    LOG_INFO << "disconnect";
    if (m_socket < 0)
        return;
    if (::close(m_socket) != 0)
        LOG_ERROR << "Failed to close socket" << systemErrorText(errno);
    // Cleared whether or not the close succeeded, which makes a second disconnect return early
    // instead of closing a reused number.
    m_socket = -1;
}

bool TcpBus::configure(tvn::IDuplexBridge*)
{
    return true;
}

void TcpBus::interruptConnect()
{
    m_cancel.set();
}

void TcpBus::clearInterrupt()
{
    m_cancel.clear();
}

int TcpBus::read(std::vector<uint8_t>& out)
{
    int error = 0;
    const int result = readWithTimeout(m_socket, out, READ_CHUNK, READ_TIMEOUT_MS, error);
    if (result == BUS_READ_ERROR)
        LOG_ERROR << "Failed to read: " << systemErrorText(error);
    return result;
}

int TcpBus::write(const std::vector<uint8_t>& data, std::size_t& written)
{
    int error = 0;
    const int result = writeWithTimeout(m_socket, true, data.data(), data.size(), WRITE_TIMEOUT_MS, written, error);
    if (result == BUS_WRITE_ERROR)
        LOG_ERROR << "Failed to write: " << systemErrorText(error);
    return result;
}

} // namespace torvane
