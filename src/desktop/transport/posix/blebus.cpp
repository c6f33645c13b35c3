#include "transport/posix/blebus.h"

#include <stdexcept>

namespace torvane {

BleBus::BleBus(std::shared_ptr<BleLongDeviceDescriptor>, std::shared_ptr<BleShortDeviceDescriptor>, const std::string&)
{
    throw std::runtime_error("BLE APIs not available");
}

int BleBus::open(tvn::IDuplexBridge*, IBusObserver*)
{
    return BUS_OPEN_NOT_CREATED;
}

bool BleBus::needsAdapterReset()
{
    return false;
}

void BleBus::close()
{
}

std::string BleBus::lastError()
{
    return "BLE APIs not available";
}

} // namespace torvane
