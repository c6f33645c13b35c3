#pragma once

#include <memory>
#include <vector>

#include "transport/serialportdatamodel.h"

namespace torvane {

// Lists the serial ports present on the machine.
class ISerialProber {
public:
    virtual ~ISerialProber() = default;
    // Never throws; an empty list when there is none or the system cannot
    // tell (logged).
    virtual std::vector<std::shared_ptr<SerialPortDataModel>> probe() = 0;
};

} // namespace torvane
