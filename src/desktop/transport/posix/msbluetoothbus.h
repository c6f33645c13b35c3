#pragma once

#include <cstdint>
#include <string>

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>

#include "transport/posix/streamsocketbus.h"

namespace torvane {

// Reads a Bluetooth device address ("00:11:22:33:44:55" or "001122334455"):
// after removing every colon exactly 12 hexadecimal digits must remain. The
// result is in BlueZ's byte order (least significant byte first, as str2ba
// makes it). False, and out untouched, for anything else.
bool parseBluetoothAddress(const std::string& text, bdaddr_t& out);

// A classic Bluetooth adapter through an RFCOMM stream socket of the kernel
// (Serial Port Profile channel). The kernel's default security level is kept:
// pairing is the desktop's business.
class MsBluetoothBus : public StreamSocketBus {
public:
    // port: the RFCOMM channel. An invalid address is logged and makes
    // connect fail without touching the radio.
    MsBluetoothBus(const std::string& address, int port);
    ~MsBluetoothBus() override;

    // The peer the connect goes to (all zero after an invalid address).
    const sockaddr_rc& peer() const { return m_peer; }
    bool addressValid() const { return m_addressValid; }

    // Tests without a radio: the next connect takes this connected stream
    // descriptor (one end of a socketpair) instead of making an RFCOMM
    // socket. The bus owns it from then on.
    void adoptConnectedSocketForTesting(int fd) { m_adopted = fd; }

protected:
    int connect() override;

private:
    int m_adopted = -1;
    sockaddr_rc m_peer{};
    bool m_addressValid = false;
};

} // namespace torvane
