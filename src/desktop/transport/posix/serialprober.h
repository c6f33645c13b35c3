#pragma once

#include <string>

#include "transport/iserialprober.h"

namespace torvane {

// Lists the serial ports from sysfs: every terminal of /sys/class/tty that
// belongs to a device (USB converters, CDC ACM modems, bound RFCOMM
// channels, UARTs), without the virtual consoles and the legacy ttyS*
// entries that have no UART behind them. Reads sysfs only: no device is
// opened, so it may run on the GUI thread. The list is sorted by name.
class SerialProber : public ISerialProber {
public:
    // sysfsRoot: where sysfs is mounted ("/sys"; a fixture tree in tests).
    explicit SerialProber(std::string sysfsRoot = "/sys");

    std::vector<std::shared_ptr<SerialPortDataModel>> probe() override;

private:
    std::string m_root;
};

} // namespace torvane
