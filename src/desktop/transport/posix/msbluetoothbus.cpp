#include "transport/posix/msbluetoothbus.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "common/tracelogger.h"
#include "transport/posix/systemerrortext.h"

namespace torvane {

namespace {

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
    if (digits.size() != 12)
        return false;
    bdaddr_t address{};
    for (std::size_t i = 0; i < 6; ++i) {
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
        setError("Invalid Bluetooth device address");
        LOG_FATAL << "Invalid Bluetooth device address: " << withoutColons(address);
    }
}

MsBluetoothBus::~MsBluetoothBus()
{
    closeIfOpen();
    // A descriptor handed in for a connect that never came.
    if (m_adopted >= 0)
        ::close(m_adopted);
}

int MsBluetoothBus::connect()
{
    LOG_INFO << "connect";
    if (m_adopted >= 0) {
        useConnectedSocket(m_adopted);
        m_adopted = -1;
        return BUS_OPEN_OK;
    }
    if (!m_addressValid) {
        // No radio traffic for an address that is not one.
        setError(systemErrorText(EINVAL));
        return BUS_OPEN_FAILED;
    }
    // A refused or absent peer has no result of its own here.
    int error = 0;
    return connectSocket(AF_BLUETOOTH, BTPROTO_RFCOMM, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer,
                         error);
}

} // namespace torvane
