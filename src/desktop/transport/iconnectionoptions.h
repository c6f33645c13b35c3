#pragma once

#include <memory>
#include <vector>

#include "common/eventproducer.h"
#include "transport/bluetoothdevicemodel.h"
#include "transport/serialdevicemodel.h"
#include "transport/tcpdevicemodel.h"

namespace torvane {

// Which value a setter of the connection options changed.
enum class ConnectionOptionsEvent : int {
    Bus = 0,
    Protocol = 1,
    BluetoothDevice = 2,
    SerialDevice = 3,
    TcpDevice = 4,
};

// How to reach the adapter: the bus kind (an obd::ConnectionMethod value),
// the vehicle protocol to ask the library for, a device for each bus kind and
// the Bluetooth adapters connected before. Setters keep values in memory and
// tell the listeners on the caller's thread; only save and
// addBluetoothDevice write the settings store. Safe to use from any thread.
class IConnectionOptions : public virtual vantrel::IEventProducer<ConnectionOptionsEvent> {
public:
    ~IConnectionOptions() override = default;

    virtual void save() = 0;
    // Reads bus, protocol and the three devices again (no events; the
    // remembered devices are not read again).
    virtual void load() = 0;
    // 0 Bluetooth, 1 serial, 2 TCP.
    virtual int bus() const = 0;
    virtual void setBus(int bus) = 0;
    // An obd::DataLinkProtocol value (0 automatic).
    virtual int protocol() const = 0;
    virtual void setProtocol(int protocol) = 0;
    virtual std::shared_ptr<BluetoothDeviceModel> bluetoothDevice() const = 0;
    virtual void setBluetoothDevice(const std::shared_ptr<BluetoothDeviceModel>& device) = 0;
    virtual std::shared_ptr<SerialDeviceModel> serialDevice() const = 0;
    virtual void setSerialDevice(const std::shared_ptr<SerialDeviceModel>& device) = 0;
    virtual std::shared_ptr<TcpDeviceModel> tcpDevice() const = 0;
    virtual void setTcpDevice(const std::shared_ptr<TcpDeviceModel>& device) = 0;
    // Remembers the device (an entry with its address moves to the end when
    // its name changed) and writes the remembered list; a device without an
    // address is never remembered.
    virtual void addBluetoothDevice(const std::shared_ptr<BluetoothDeviceModel>& device) = 0;
    // The remembered devices, oldest first.
    virtual std::vector<std::shared_ptr<BluetoothDeviceModel>> bluetoothDevices() const = 0;
};

} // namespace torvane
