/*
 * Runs reads, writes and connects on a descriptor with timed waits built on poll. pollFor resumes
 * interrupted waits, waitForDescriptor reduces its outcome to three values, and the read and write
 * helpers turn those into bus result codes. connectWithTimeout polls the socket together with a
 * cancel descriptor, so another thread can end a pending connect through CancelEvent's set.
 */
#include "transport/posix/descriptorio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "transport/busresults.h"

namespace torvane {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as endless: a deadline 3 ms in the past
// gives 0, a mere look.
int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// poll with EINTR resumed on the time left; the result of poll otherwise.
int pollFor(pollfd* fds, nfds_t count, int timeoutMs)
{
    // With 1000 ms, a signal after 400 ms leaves 600 for the next round. A negative time-out waits
    // without limit and ignores the deadline.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int ready = ::poll(fds, count, timeoutMs < 0 ? -1 : remainingMs(deadline));
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

bool setNonBlocking(int fd, bool on)
{
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

} // namespace

int waitForDescriptor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int ready = pollFor(&p, 1, timeoutMs);
    // poll reports a descriptor that is not open in revents, with a positive result, so it is
    // turned into a failure here.
    if (ready > 0 && (p.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
    }
    return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
}

int readWithTimeout(int fd, std::vector<uint8_t>& out, std::size_t maxBytes, int timeoutMs, int& error)
{
    const int ready = waitForDescriptor(fd, POLLIN, timeoutMs);
    if (ready == 0)
        return BUS_READ_NOTHING;
    if (ready < 0) {
        error = errno;
        return BUS_READ_ERROR;
    }
    uint8_t buffer[4096];
    // One call takes at most 4096 bytes even if maxBytes is larger. maxBytes must not be 0: read
    // would return 0, which counts as end of stream below.
    const std::size_t wanted = std::min(maxBytes, sizeof buffer);
    ssize_t count;
    do {
        count = ::read(fd, buffer, wanted);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        out.insert(out.end(), buffer, buffer + count);
        return BUS_READ_DATA;
    }
    if (count == 0)
        return BUS_READ_CLOSED;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return BUS_READ_NOTHING;
    error = errno;
    return BUS_READ_ERROR;
}

int writeWithTimeout(int fd, bool socket, const uint8_t* data, std::size_t size, int chunkTimeoutMs,
                     std::size_t& written, int& error)
{
    written = 0;
    // The time-out starts anew for each wait, so the whole message may take longer: if 6 of 10
    // bytes fit, the other 4 get a full chunkTimeoutMs again.
    while (written < size) {
        const int ready = waitForDescriptor(fd, POLLOUT, chunkTimeoutMs);
        if (ready == 0)
            return BUS_WRITE_TIMEOUT;
        if (ready < 0) {
            error = errno;
            return BUS_WRITE_ERROR;
        }
        // MSG_DONTWAIT sends what fits now, even on a blocking socket, which leaves the waiting to
        // the poll above.
        ssize_t count = socket ? ::send(fd, data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT)
                               : ::write(fd, data + written, size - written);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue; // the wait above decides whether room comes in time
            error = errno;
            return BUS_WRITE_ERROR;
        }
        written += static_cast<std::size_t>(count);
    }
    return BUS_WRITE_OK;
}

int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int cancelFd, int timeoutMs, int& error)
{
    if (!setNonBlocking(fd, true)) {
        error = errno;
        return -1;
    }
    int result = ::connect(fd, address, length);
    // An interrupted connect goes on in the background like one in progress, so both are waited
    // for below.
    if (result < 0 && errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        return -1;
    }
    if (result < 0) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
        const nfds_t count = cancelFd >= 0 ? 2 : 1;
        const int ready = pollFor(fds, count, timeoutMs);
        if (ready < 0) {
            error = errno;
            return -1;
        }
        // Tested before success, so a cancel wins when both descriptors are ready.
        if (count == 2 && (fds[1].revents & POLLIN)) {
            error = ECANCELED;
            return -1;
        }
        if (ready == 0) {
            error = ETIMEDOUT;
            return -1;
        }
        // A failed connect also makes the socket ready; SO_ERROR holds the real outcome.
        int soError = 0;
        socklen_t soLength = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &soLength) < 0) {
            error = errno;
            return -1;
        }
        if (soError != 0) {
            error = soError;
            return -1;
        }
    }
    if (!setNonBlocking(fd, false)) {
        error = errno;
        return -1;
    }
    return 0;
}

CancelEvent::CancelEvent()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CancelEvent::~CancelEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CancelEvent::set()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    // Adds 1 to the eventfd counter, and the read in clear takes the whole sum: after three sets
    // one clear is enough.
    ssize_t ignored = ::write(m_fd, &one, sizeof one);
    (void)ignored;
}

void CancelEvent::clear()
{
    if (m_fd < 0)
        return;
    uint64_t value = 0;
    ssize_t ignored = ::read(m_fd, &value, sizeof value);
    (void)ignored;
}

bool CancelEvent::isSet() const
{
    // A zero wait looks without consuming the signal.
    return m_fd >= 0 && waitForDescriptor(m_fd, POLLIN, 0) == 1;
}

} // namespace torvane
