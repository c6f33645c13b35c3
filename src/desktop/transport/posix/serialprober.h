#pragma once

#include <functional>
#include <string>

#include "transport/iserialprober.h"

namespace torvane {

// Lists the serial ports from sysfs: every terminal of /sys/class/tty that
// belongs to a device (USB converters, CDC ACM modems, bound RFCOMM
// channels, UARTs), without the virtual consoles and the legacy ttyS*
// entries that have no UART behind them. A port is named by its USB product
// ("FT232R USB UART (ttyUSB0)"), else by its device ("/dev/ttyS1"). Only a
// legacy port is opened, without waiting, to ask its UART's type, so it may
// run on the GUI thread. The list is sorted by name.
class SerialProber : public ISerialProber {
public:
    // Whether a UART answers at a legacy port's device ("/dev/ttyS1").
    using UartCheck = std::function<bool(const std::string& device)>;

    // sysfsRoot: where sysfs is mounted ("/sys"; a fixture tree in tests);
    // uartCheck: empty asks the port itself (its serial driver's type).
    explicit SerialProber(std::string sysfsRoot = "/sys", UartCheck uartCheck = {});

    std::vector<std::shared_ptr<SerialPortDataModel>> probe() override;

private:
    std::string m_root;
    UartCheck m_uartCheck;
};

} // namespace torvane
