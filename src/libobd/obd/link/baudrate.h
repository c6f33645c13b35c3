#pragma once

namespace obd {

// Serial bit rates of the adapter; each value is the rate itself. A header of
// its own, so that the serial port's speed search can name the rates without
// the adapter driver.
enum BaudRate : int {
    BAUD_9600 = 9600,
    BAUD_19200 = 19200,
    BAUD_38400 = 38400,
    BAUD_57600 = 57600,
    BAUD_115200 = 115200,
};

} // namespace obd
