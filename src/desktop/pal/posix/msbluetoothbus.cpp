/*
 * Runs an RFCOMM connection as a socket bus. The constructor turns the address text into the peer,
 * connect opens the socket to it or takes over an adopted descriptor, and read and write then work
 * on that descriptor with time limits until disconnect closes it. A failed connect leaves its
 * reason in the error text, which a mutex guards, while read and write failures only reach the
 * log. The cancel event lets another thread end a connect that is still waiting.
 */
#include "pal/posix/msbluetoothbus.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "pal/posix/systemerrortext.h"
#include "tracelogger.h"

namespace torvane {

namespace {

// Returns 0 to 15, or -1 for a character that is no hexadecimal digit, so the caller can tell a
// bad digit from a zero.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string withoutColons(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ':')
            out.push_back(c);
    return out;
}

} // namespace

bool parseBluetoothAddress(const std::string& text, bdaddr_t& out)
{
    const std::string digits = withoutColons(text);
    // This check also keeps the indexing below in bounds, as the loop reads up to digits[11].
    if (digits.size() != 12)
        return false;
    // Filled locally and copied out only at the end, so a bad digit in the last pair still leaves
    // out untouched.
    bdaddr_t address{};
    for (std::size_t i = 0; i < 6; ++i) {
        // For "00:11:22:33:44:55", i = 1 reads 1 and 1 and puts 0x11 in b[4], and i = 5 puts 0x55
        // in b[0].
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The text is most significant first; BlueZ keeps the least
        // significant byte first.
        address.b[5 - i] = static_cast<uint8_t>(high << 4 | low);
    }
    out = address;
    return true;
}

MsBluetoothBus::MsBluetoothBus(const std::string& address, int port)
{
    bdaddr_t device{};
    if (parseBluetoothAddress(address, device)) {
        m_peer.rc_family = AF_BLUETOOTH;
        m_peer.rc_bdaddr = device;
        m_peer.rc_channel = static_cast<uint8_t>(port);
        m_addressValid = true;
    } else {
        // Set without the lock, since no other thread can know the object during construction.
        m_error = "Invalid Bluetooth device address";
        LOG_FATAL << m_error << ": " << withoutColons(address);
    }
}

MsBluetoothBus::~MsBluetoothBus()
{
    // An owner that forgot to close: stop the threads before the socket goes.
    if (m_socket >= 0)
        close();
    // A descriptor that was adopted but not yet taken by a connect still belongs to the bus.
    if (m_adopted >= 0)
        ::close(m_adopted);
}

std::string MsBluetoothBus::lastError()
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

void MsBluetoothBus::setError(const std::string& text)
{
    std::lock_guard lock(m_errorLock);
    m_error = text;
}

int MsBluetoothBus::connect()
{
    LOG_INFO << "connect";
    // Ownership moves to m_socket and m_adopted is cleared, so the descriptor is closed once and a
    // later connect makes a real socket. The address is not checked on this path.
    if (m_adopted >= 0) {
        m_socket = m_adopted;
        m_adopted = -1;
        return BUS_OPEN_OK;
    }
    if (!m_addressValid) {
        // No radio traffic for an address that is not one.
        setError(systemErrorText(EINVAL));
        return BUS_OPEN_FAILED;
    }
    const int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
    if (fd < 0) {
        setError(systemErrorText(errno));
        return BUS_OPEN_NOT_CREATED;
    }
    // Stored before the connect is tried, because the disconnect on the failure path closes
    // whatever m_socket holds.
    m_socket = fd;
    int error = 0;
    if (connectWithTimeout(fd, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer, m_cancel.fd(),
                           m_connectTimeoutMs, error) == 0)
        return BUS_OPEN_OK;
    // A refused or absent peer has no result of its own here.
    setError(systemErrorText(error));
    disconnect();
    return BUS_OPEN_FAILED;
}

void MsBluetoothBus::disconnect()
{
    LOG_INFO << "disconnect";
    if (m_socket < 0)
        return;
    if (::close(m_socket) != 0)
        LOG_ERROR << "Failed to close socket: " << systemErrorText(errno);
    // Cleared even after a failed close: Linux has released the number by then, and closing it
    // again could hit a descriptor opened elsewhere.
    m_socket = -1;
}

bool MsBluetoothBus::configure(tvn::IDuplexBridge*)
{
    return true;
}

void MsBluetoothBus::interruptConnect()
{
    m_cancel.set();
}

void MsBluetoothBus::clearInterrupt()
{
    m_cancel.clear();
}

int MsBluetoothBus::read(std::vector<uint8_t>& out)
{
    int error = 0;
    const int result = readWithTimeout(m_socket, out, READ_CHUNK, READ_TIMEOUT_MS, error);
    if (result == BUS_READ_ERROR)
        LOG_ERROR << "Failed to read: " << systemErrorText(error);
    return result;
}

int MsBluetoothBus::write(const std::vector<uint8_t>& data, std::size_t& written)
{
    int error = 0;
    const int result = writeWithTimeout(m_socket, true, data.data(), data.size(), WRITE_TIMEOUT_MS, written, error);
    if (result == BUS_WRITE_ERROR)
        LOG_ERROR << "Failed to write: " << systemErrorText(error);
    return result;
}

} // namespace torvane
