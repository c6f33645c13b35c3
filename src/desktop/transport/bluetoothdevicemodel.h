#pragma once

#include <string>

namespace torvane {

// The RFCOMM channel that ELM327 Bluetooth adapters serve their serial port on.
inline constexpr int kBluetoothPort = 1;

// A Bluetooth adapter as the connection options know it. Immutable; shared
// by pointer.
class BluetoothDeviceModel {
public:
    BluetoothDeviceModel(std::string name, std::string address, int port);

    const std::string& name() const { return m_name; }
    const std::string& address() const { return m_address; }
    // RFCOMM channel.
    int port() const { return m_port; }

private:
    const std::string m_name;
    const std::string m_address;
    const int m_port;
};

} // namespace torvane
