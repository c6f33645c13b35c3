#pragma once

#include <memory>
#include <string>

#include "transport/ibluetoothhci.h"
#include "transport/imessagebus.h"

namespace torvane {

// The program's one entry to the platform's Bluetooth services.
class IBluetoothStack {
public:
    virtual ~IBluetoothStack() = default;
    // Starts what the platform needs before any Bluetooth or socket use; true
    // when it started.
    virtual bool initialize() = 0;
    // Stops what initialize started.
    virtual void shutdown() = 0;
    // The process-wide device discovery, made on first use.
    virtual std::shared_ptr<IBluetoothHci> hci() = 0;
    // The bus for a remembered device (name, address text, RFCOMM channel);
    // empty when none can be built.
    virtual std::shared_ptr<IMessageBus> createBus(std::string name, std::string address, int port) = 0;
    // The connection status view pumps platform events while such a bus opens.
    virtual bool needsEventPolling(const std::shared_ptr<IMessageBus>& bus) = 0;
};

} // namespace torvane
