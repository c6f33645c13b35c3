#pragma once

#include <string>
#include <utility>

namespace torvane {

// One serial port present on the machine, as the port list shows it.
struct SerialPortDataModel {
    SerialPortDataModel(std::string port, std::string friendlyName, std::string description)
        : port(std::move(port))
        , friendlyName(std::move(friendlyName))
        , description(std::move(description))
    {
    }

    // What the serial bus opens ("/dev/ttyUSB0"); never empty.
    std::string port;
    // The device's name with the port's short name in parentheses
    // ("FT232R USB UART (ttyUSB0)").
    std::string friendlyName;
    // Maker or driver; empty when the system names none.
    std::string description;
};

} // namespace torvane
