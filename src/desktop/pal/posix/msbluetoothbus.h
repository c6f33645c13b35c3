#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>

#include "core/socketbus.h"
#include "pal/posix/descriptorio.h"

namespace torvane {

// Reads a Bluetooth device address ("00:11:22:33:44:55" or "001122334455"):
// after removing every colon exactly 12 hexadecimal digits must remain. The
// result is in BlueZ's byte order (least significant byte first, as str2ba
// makes it). False, and out untouched, for anything else.
bool parseBluetoothAddress(const std::string& text, bdaddr_t& out);

// A classic Bluetooth adapter through an RFCOMM stream socket of the kernel
// (Serial Port Profile channel). The connect is bounded and returns at once
// when the bus is closed meanwhile; reads wait 500 ms and take at most 256
// bytes; writes wait 250 ms for each chunk. The kernel's default security
// level is kept: pairing is the desktop's business.
class MsBluetoothBus : public SocketBus {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 20000;
    static constexpr int READ_TIMEOUT_MS = 500;
    static constexpr int WRITE_TIMEOUT_MS = 250;
    static constexpr std::size_t READ_CHUNK = 256;

    // port: the RFCOMM channel. An invalid address is logged and makes
    // connect fail without touching the radio.
    MsBluetoothBus(const std::string& address, int port);
    ~MsBluetoothBus() override;

    bool needsAdapterReset() override { return true; }
    std::string lastError() override;
    int read(std::vector<uint8_t>& out) override;
    int write(const std::vector<uint8_t>& data, std::size_t& written) override;

    // The peer the connect goes to (all zero after an invalid address).
    const sockaddr_rc& peer() const { return m_peer; }
    bool addressValid() const { return m_addressValid; }

    // Replaces the bound of the connect (tests).
    void setConnectTimeoutMs(int milliseconds) { m_connectTimeoutMs = milliseconds; }
    // Tests without a radio: the next connect takes this connected stream
    // descriptor (one end of a socketpair) instead of making an RFCOMM
    // socket. The bus owns it from then on.
    void adoptConnectedSocketForTesting(int fd) { m_adopted = fd; }

protected:
    int connect() override;
    void disconnect() override;
    bool configure(tvn::IDuplexBridge* bridge) override;
    void interruptConnect() override;
    void clearInterrupt() override;

private:
    void setError(const std::string& text);

    // The connection; -1 when there is none. Written by connect and
    // disconnect, which never run while the worker threads use it.
    int m_socket = -1;
    int m_adopted = -1;
    sockaddr_rc m_peer{};
    bool m_addressValid = false;
    int m_connectTimeoutMs = CONNECT_TIMEOUT_MS;
    CancelEvent m_cancel;
    std::mutex m_errorLock;
    std::string m_error;
};

} // namespace torvane
