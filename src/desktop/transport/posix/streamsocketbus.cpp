/*
 * Runs one stream socket from connect to close. connectSocket stores the descriptor that read and
 * write then use, and disconnect gives it back. A failed connect leaves its text for lastError,
 * while read and write failures are only logged.
 */
#include "transport/posix/streamsocketbus.h"

#include <cerrno>
#include <unistd.h>

#include "common/tracelogger.h"
#include "transport/posix/systemerrortext.h"

namespace torvane {

StreamSocketBus::~StreamSocketBus()
{
    closeIfOpen();
}

void StreamSocketBus::closeIfOpen()
{
    if (m_socket >= 0)
        close();
}

std::string StreamSocketBus::lastError()
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

void StreamSocketBus::setError(const std::string& text)
{
    std::lock_guard lock(m_errorLock);
    m_error = text;
}

int StreamSocketBus::connectSocket(int domain, int protocol, const sockaddr* peer, socklen_t size, int& error)
{
    const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        error = errno;
        setError(systemErrorText(error));
        return BUS_OPEN_NOT_CREATED;
    }
    // Stored before the connect is tried, so that disconnect finds the descriptor and closes it if
    // the connect fails.
    m_socket = fd;
    error = 0;
    if (connectWithTimeout(fd, peer, size, m_cancel.fd(), m_connectTimeoutMs, error) == 0)
        return BUS_OPEN_OK;
    setError(systemErrorText(error));
    // Closing may change errno, but the caller still gets the connect's own number, already held
    // in error.
    disconnect();
    return BUS_OPEN_FAILED;
}

void StreamSocketBus::disconnect()
{
    LOG_INFO << "disconnect";
    if (m_socket < 0)
        return;
    if (::close(m_socket) != 0)
        LOG_ERROR << "Failed to close socket: " << systemErrorText(errno);
    // Reset even after a failed close: Linux has freed the number by then, and a second close
    // could hit a descriptor opened since.
    m_socket = -1;
}

bool StreamSocketBus::configure(tvn::IDuplexBridge*)
{
    return true;
}

void StreamSocketBus::interruptConnect()
{
    // connectSocket hands this event's descriptor to the connect, which lets a call from another
    // thread end the wait.
    m_cancel.set();
}

void StreamSocketBus::clearInterrupt()
{
    m_cancel.clear();
}

int StreamSocketBus::read(std::vector<uint8_t>& out)
{
    int error = 0;
    const int result = readWithTimeout(m_socket, out, READ_CHUNK, READ_TIMEOUT_MS, error);
    if (result == BUS_READ_ERROR)
        LOG_ERROR << "Failed to read: " << systemErrorText(error);
    return result;
}

int StreamSocketBus::write(const std::vector<uint8_t>& data, std::size_t& written)
{
    int error = 0;
    const int result = writeWithTimeout(m_socket, true, data.data(), data.size(), WRITE_TIMEOUT_MS, written, error);
    if (result == BUS_WRITE_ERROR)
        LOG_ERROR << "Failed to write: " << systemErrorText(error);
    return result;
}

} // namespace torvane
