/*
 * Chooses the bus class for a Bluetooth device from its name. Each LE family hands makeLe its own
 * descriptor form and an empty pointer for the other, which is how BleBus tells 128-bit from
 * 16-bit characteristic ids; other names get an RFCOMM bus.
 */
#include "transport/posix/bluetoothbusfactory.h"

#include <exception>

#include "common/tracelogger.h"
#include "transport/posix/blebus.h"
#include "transport/posix/msbluetoothbus.h"

namespace torvane {

namespace {

vantrel::NullDebugStream factoryDebug;

} // namespace

std::shared_ptr<IMessageBus> makeBleBus(std::shared_ptr<BleLongDeviceDescriptor> longDescriptor,
                                        std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor,
                                        const std::string& address)
{
    return std::make_shared<BleBus>(std::move(longDescriptor), std::move(shortDescriptor), address, nullptr);
}

std::shared_ptr<IMessageBus> createBluetoothBus(const std::string& name, const std::string& address, int port,
                                                const BleBusMaker& makeLe)
{
    try {
        if (name.find("Kiwi") != std::string::npos) {
            factoryDebug << "Creating Kiwi 3 BLE bus";
            return makeLe(std::make_shared<BleLongDeviceDescriptor>(kiwiDeviceDescriptor()), nullptr, address);
        }
        if (name.find("OBDLink CX") != std::string::npos) {
            factoryDebug << "Creating OBDLink CX BLE bus";
            return makeLe(nullptr, std::make_shared<BleShortDeviceDescriptor>(obdLinkCxDeviceDescriptor()), address);
        }
    } catch (const std::exception& e) {
        LOG_ERROR << "Failed to create BleBus: " << e.what();
        return nullptr;
    }
    // Outside the try block, so an exception here reaches the caller. A malformed address still
    // gives a bus, which then fails when it connects.
    return std::make_shared<MsBluetoothBus>(address, port);
}

} // namespace torvane
