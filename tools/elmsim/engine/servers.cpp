/*
 * Offers the simulated adapter to real clients, over a loopback TCP socket or a pseudo-terminal.
 * Either server's start() opens its descriptor and then starts a thread whose run() wraps that
 * descriptor in an FdLink and hands it to the engine's serve(), which handles one link at a time.
 * The engine belongs to the server and outlives the links, so the next client meets the same
 * adapter. The m_stop flag is shared between the caller and the thread: stop() sets it, joins, and
 * only then closes descriptors, and start() calls stop() first, so it can be repeated.
 */
#include "servers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace elmsim {

namespace {

// Bounds how long the accept loop takes to notice m_stop. It is also the wait per try on a full
// descriptor and the pause between two rounds on the terminal.
constexpr int POLL_MS = 50;

// Reads errno, so call it straight after the failure, before close() or another call can overwrite
// it.
std::runtime_error systemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

struct TerminalRate {
    int bitsPerSecond;
    speed_t speed;
};

constexpr TerminalRate TERMINAL_RATES[] = {
    {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000}, {921600, B921600},
};

// The rate a client set on the terminal; 0 for none we know. Every open of
// a pseudo-terminal shares one set of settings, and the master's tcgetattr
// reads them.
int terminalRate(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return 0;
    const speed_t speed = ::cfgetospeed(&t);
    for (const TerminalRate& row : TERMINAL_RATES) {
        if (row.speed == speed)
            return row.bitsPerSecond;
    }
    return 0;
}

// The reverse lookup of terminalRate. For a rate not in the table it returns false and leaves
// speed as it was, so the caller's preset value stands.
bool terminalSpeed(int rate, speed_t& speed)
{
    for (const TerminalRate& row : TERMINAL_RATES) {
        if (row.bitsPerSecond == rate) {
            speed = row.speed;
            return true;
        }
    }
    return false;
}

// A link over a file descriptor (socket or pty master). On a terminal the
// serial rate is modelled: before each exchange the link reads the speed
// the client set, and while it differs from the adapter's rate the bytes
// arrive garbled both ways, as on a real wire.
class FdLink : public Link {
public:
    FdLink(int fd, bool socket, int adapterRate = 0)
        : m_fd(fd)
        , m_socket(socket)
        , m_adapterRate(adapterRate)
    {
    }

    void setAdapterBaudRate(int rate) override { m_adapterRate = rate; }

    bool read(std::string& bytes, int timeoutMs) override
    {
        const std::size_t before = bytes.size();
        const bool result = readRaw(bytes, timeoutMs);
        // Only the bytes appended by this call are garbled; what the caller already had in the
        // buffer was treated when it arrived.
        if (bytes.size() > before && mismatch()) {
            for (std::size_t i = before; i < bytes.size(); ++i)
                bytes[i] = Garble(bytes[i]);
        }
        return result;
    }

    bool write(const std::string& bytes) override
    {
        if (!mismatch())
            return writeRaw(bytes);
        std::string garbled = bytes;
        for (char& c : garbled)
            c = Garble(c);
        return writeRaw(garbled);
    }

    void close() override
    {
        // The descriptor is only shut down here, not closed: run() closes the client socket
        // itself, and the pty master must stay open for the next link.
        if (m_socket)
            ::shutdown(m_fd, SHUT_RDWR);
        m_gone = true;
    }

    bool gone() const { return m_gone; }

private:
    // Sockets have no serial rate and never mismatch. A terminal speed missing from the table
    // reads as 0, which differs from any real adapter rate, so it garbles too.
    bool mismatch() const { return !m_socket && terminalRate(m_fd) != m_adapterRate.load(); }

    // True means the link still stands, even if nothing was appended (timeout, interruption);
    // false means it is gone or poll failed.
    bool readRaw(std::string& bytes, int timeoutMs)
    {
        if (m_gone)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        int r = ::poll(&p, 1, std::max(0, timeoutMs));
        if (r < 0)
            return errno == EINTR;
        if (r == 0)
            return true;
        char buf[512];
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        // Poll reports a hangup at once in this state, so the timeout is slept out here to keep
        // the caller from spinning.
        if (!m_socket && n < 0 && errno == EIO) {
            // No client has the terminal open just now.
            ::poll(nullptr, 0, timeoutMs);
            return true;
        }
        m_gone = true; // the peer closed
        return false;
    }

    // MSG_NOSIGNAL turns a write to a closed socket into an error instead of a SIGPIPE that would
    // end the process.
    bool writeRaw(const std::string& bytes)
    {
        size_t done = 0;
        int stalled = 0; // a terminal nobody reads fills up: give up after a while
        while (done < bytes.size()) {
            ssize_t n = m_socket ? ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                // Stalls add up over the whole write and are not reset by progress: after 40 waits
                // of up to 50 ms, about 2 seconds, the remaining bytes are dropped and the link
                // still counts as alive.
                if (++stalled > 40)
                    return true;
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, POLL_MS);
                continue;
            }
            if (n <= 0) {
                // A failed write ends a socket link, but a terminal link stays usable unless
                // close() was called.
                if (m_socket)
                    m_gone = true;
                return !m_gone;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int m_fd;
    bool m_socket;
    std::atomic<int> m_adapterRate;
    bool m_gone = false;
};

} // namespace

TcpServer::TcpServer(const Scenario& scenario)
    : m_engine(scenario)
{
}

TcpServer::~TcpServer()
{
    stop();
}

void TcpServer::start(uint16_t port)
{
    stop();
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw systemError("socket");
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(m_listen, 1) < 0) {
        // The error is built before close(), which may change errno.
        std::runtime_error e = systemError("listen on 127.0.0.1:" + std::to_string(port));
        ::close(m_listen);
        m_listen = -1;
        throw e;
    }
    // With port 0 the kernel picks a free port, so the real one is read back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The stop() above left the flag set; it must be cleared before the thread starts, or run()
    // would return at once.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void TcpServer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
}

void TcpServer::run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, POLL_MS) <= 0)
            continue;
        int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Small answers go out at once instead of being held back to be merged, which keeps the
        // timing of separate chunks.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        FdLink link(client, true);
        try {
            m_engine.serve(link, m_stop);
        } catch (const std::exception&) {
            // The client is dropped; the next one meets the adapter again.
        }
        ::close(client);
    }
}

PtyServer::PtyServer(const Scenario& scenario)
    : m_engine(scenario)
{
}

PtyServer::~PtyServer()
{
    stop();
}

void PtyServer::start()
{
    stop();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        throw systemError("posix_openpt");
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    char name[128];
    if (::grantpt(m_master) < 0 || ::unlockpt(m_master) < 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
        std::runtime_error e = systemError("pseudo-terminal");
        ::close(m_master);
        m_master = -1;
        throw e;
    }
    m_path = name;
    // A raw line: CR stays CR, nothing is echoed by the terminal itself.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The server keeps its own slave end open until stop(), so a client closing the terminal does
    // not hang up the master.
    if (m_slave >= 0) {
        termios t{};
        if (::tcgetattr(m_slave, &t) == 0) {
            ::cfmakeraw(&t);
            // A client that sets no speed meets the adapter at its own.
            speed_t speed = B38400;
            // A rate without a table entry leaves the 38400 preset in place.
            terminalSpeed(m_engine.baudRate(), speed);
            ::cfsetspeed(&t, speed);
            ::tcsetattr(m_slave, TCSANOW, &t);
        }
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void PtyServer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void PtyServer::run()
{
    while (!m_stop) {
        // Each round needs a new link, because one marked gone stays so. It starts from the
        // engine's current rate, which may no longer be the one at power-up.
        FdLink link(m_master, false, m_engine.baudRate());
        try {
            m_engine.serve(link, m_stop);
        } catch (const std::exception&) {
        }
        // Keeps the loop from running hot when serve() returns or throws at once.
        if (!m_stop)
            ::poll(nullptr, 0, POLL_MS);
    }
}

} // namespace elmsim
