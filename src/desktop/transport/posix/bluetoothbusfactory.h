#pragma once

#include <functional>
#include <memory>
#include <string>

#include "transport/imessagebus.h"
#include "transport/posix/bledevicedescriptor.h"

namespace torvane {

// Makes the bus of a Bluetooth LE adapter (one descriptor set); may throw.
using BleBusMaker = std::function<std::shared_ptr<IMessageBus>(
    std::shared_ptr<BleLongDeviceDescriptor>, std::shared_ptr<BleShortDeviceDescriptor>, const std::string& address)>;

// The LE bus without a platform GATT client: it cannot be made (throws
// "BLE APIs not available"). The Bluetooth stack passes its own maker.
std::shared_ptr<IMessageBus> makeBleBus(std::shared_ptr<BleLongDeviceDescriptor> longDescriptor,
                                        std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor,
                                        const std::string& address);

// The bus for a remembered Bluetooth device. Names are matched case-sensitively
// and the first match wins: "Kiwi" gives the LE bus of a Kiwi 3, "OBDLink CX"
// the LE bus of an OBDLink CX, anything else an RFCOMM bus to address on
// channel port. An LE bus that cannot be made is logged at ERROR ("Failed to
// create BleBus: " and why) and gives an empty pointer.
std::shared_ptr<IMessageBus> createBluetoothBus(const std::string& name, const std::string& address, int port,
                                                const BleBusMaker& makeLe = makeBleBus);

} // namespace torvane
