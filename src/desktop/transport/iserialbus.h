#pragma once

namespace torvane {

// The speed control of a serial transport, used by the baud-rate search
// while the bus's read and write threads run.
class ISerialBus {
public:
    virtual ~ISerialBus() = default;
    // Switches the port to rate (bits per second). The bus remembers the
    // rate asked for even when the port refuses it (see baudRate).
    virtual bool setBaudRate(int rate) = 0;
    // The rate used at connect, later the rate last asked for.
    virtual int baudRate() = 0;
};

} // namespace torvane
