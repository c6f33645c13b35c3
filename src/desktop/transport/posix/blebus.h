#pragma once

#include <memory>
#include <string>

#include "transport/imessagebus.h"
#include "transport/posix/bledevicedescriptor.h"

namespace torvane {

// The bus of a Bluetooth LE adapter (exactly one descriptor set). This build
// has no LE support: the constructor throws std::runtime_error "BLE APIs not
// available", which the Bluetooth stack reports as a bus it cannot build.
class BleBus : public IMessageBus {
public:
    BleBus(std::shared_ptr<BleLongDeviceDescriptor> longDescriptor,
           std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor, const std::string& address);

    int open(tvn::IDuplexBridge* bridge, IBusObserver* observer) override;
    bool needsAdapterReset() override;
    void close() override;
    std::string lastError() override;
};

} // namespace torvane
