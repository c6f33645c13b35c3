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

constexpr int POLL_MS = 50;

std::runtime_error systemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A link over a file descriptor (socket or pty master).
class FdLink : public Link {
public:
    FdLink(int fd, bool socket) : m_fd(fd), m_socket(socket) {}

    bool read(std::string& bytes, int timeoutMs) override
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
        if (!m_socket && n < 0 && errno == EIO) {
            // No client has the terminal open just now.
            ::poll(nullptr, 0, timeoutMs);
            return true;
        }
        m_gone = true; // the peer closed
        return false;
    }

    bool write(const std::string& bytes) override
    {
        size_t done = 0;
        int stalled = 0; // a terminal nobody reads fills up: give up after a while
        while (done < bytes.size()) {
            ssize_t n = m_socket ? ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (++stalled > 40)
                    return true;
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, POLL_MS);
                continue;
            }
            if (n <= 0) {
                if (m_socket)
                    m_gone = true;
                return !m_gone;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void close() override
    {
        if (m_socket)
            ::shutdown(m_fd, SHUT_RDWR);
        m_gone = true;
    }

    bool gone() const { return m_gone; }

private:
    int m_fd;
    bool m_socket;
    bool m_gone = false;
};

} // namespace

TcpServer::TcpServer(const Scenario& scenario) : m_engine(scenario) {}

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
        std::runtime_error e = systemError("listen on 127.0.0.1:" + std::to_string(port));
        ::close(m_listen);
        m_listen = -1;
        throw e;
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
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

PtyServer::PtyServer(const Scenario& scenario) : m_engine(scenario) {}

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
    if (m_slave >= 0) {
        termios t{};
        if (::tcgetattr(m_slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetspeed(&t, B38400);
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
        FdLink link(m_master, false);
        try {
            m_engine.serve(link, m_stop);
        } catch (const std::exception&) {
        }
        if (!m_stop)
            ::poll(nullptr, 0, POLL_MS);
    }
}

} // namespace elmsim
