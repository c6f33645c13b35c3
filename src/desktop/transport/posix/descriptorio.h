#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/socket.h>

namespace torvane {

// Timed, interruptible I/O on one file descriptor (socket or terminal), the
// steps the POSIX buses share. Every wait is bounded; a signal that
// interrupts a wait (EINTR) resumes it with the time that is left.

// Waits until fd has one of the events (POLLIN, POLLOUT) or timeoutMs ran
// out. 1 ready (also on an error or hang-up condition, which the next call
// reports), 0 time-out, -1 failure (errno set).
int waitForDescriptor(int fd, short events, int timeoutMs);

// Waits up to timeoutMs for fd to be readable, then reads at most maxBytes
// and appends them to out. Returns a BusReadResult: 0 data, 2 end of stream,
// 3 nothing within the wait (or EAGAIN), 1 error with errno in error.
int readWithTimeout(int fd, std::vector<uint8_t>& out, std::size_t maxBytes, int timeoutMs, int& error);

// Writes size bytes, waiting up to chunkTimeoutMs for fd to take each chunk.
// Sockets are sent to with MSG_NOSIGNAL, so a peer reset never raises
// SIGPIPE. Returns a BusWriteResult: 0 all written, 2 no room within the
// wait, 1 error with errno in error; written counts the bytes that went out.
// An empty message returns 0 without a call.
int writeWithTimeout(int fd, bool socket, const uint8_t* data, std::size_t size, int chunkTimeoutMs,
                     std::size_t& written, int& error);

// Connects the stream socket fd (made non-blocking here) to address, waiting
// at most timeoutMs and giving up at once when cancelFd becomes readable
// (-1: no cancel descriptor). 0 connected (fd back to blocking mode); -1 with
// error set: the connect's errno, ETIMEDOUT when the bound passed, ECANCELED
// when cancelled.
int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int cancelFd, int timeoutMs, int& error);

// A cancel signal that a poll can wait on (an eventfd): set by one thread
// (async-signal-safe, never blocks), seen by another's wait until cleared.
class CancelEvent {
public:
    CancelEvent();
    ~CancelEvent();
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

    void set();
    void clear();
    bool isSet() const;
    // -1 when the system gave no descriptor (nothing can be cancelled then).
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace torvane
