#pragma once

#include <string>

namespace torvane {

// A serial port as the connection options know it. Immutable; shared by
// pointer.
class SerialDeviceModel {
public:
    // Automatic baud rate: the serial bus searches the adapter's rate
    // (baudrate 9600, no initial rate).
    SerialDeviceModel(std::string device, std::string description);
    // Manual baud rate; initialBaudrate is the rate the adapter starts at
    // when it differs from the manual one (0: none).
    SerialDeviceModel(std::string device, int baudrate, int initialBaudrate, std::string description);

    const std::string& device() const { return m_device; }
    bool autoBaudrate() const { return m_autoBaudrate; }
    int baudrate() const { return m_baudrate; }
    int initialBaudrate() const { return m_initialBaudrate; }
    const std::string& description() const { return m_description; }

private:
    const std::string m_device;
    const bool m_autoBaudrate;
    const int m_baudrate;
    const int m_initialBaudrate;
    const std::string m_description;
};

} // namespace torvane
