#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "common/eventproducer.h"
#include "obd/services/isettings.h"
#include "transport/iconnectionoptions.h"

namespace torvane {

// The connection options over the program's settings store, under the
// "connection/" keys and the "bluetooth" array (the array layout QSettings
// uses, so the file stays readable by hand).
//
// The values are read on pool threads (building a bus, saving after a
// connection) while the dialogs set them on the GUI thread: they sit behind a
// mutex, getters hand out copies of the shared pointers, and the events are
// fired after the mutex is released, so a listener may read the values.
class ConnectionOptions : public vantrel::EventProducer<ConnectionOptionsEvent>, public IConnectionOptions {
public:
    explicit ConnectionOptions(std::shared_ptr<obd::ISettings> settings);
    ~ConnectionOptions() override = default;
    ConnectionOptions(const ConnectionOptions&) = delete;
    ConnectionOptions& operator=(const ConnectionOptions&) = delete;

    void save() override;
    void load() override;
    int bus() const override;
    void setBus(int bus) override;
    int protocol() const override;
    void setProtocol(int protocol) override;
    std::shared_ptr<BluetoothDeviceModel> bluetoothDevice() const override;
    void setBluetoothDevice(const std::shared_ptr<BluetoothDeviceModel>& device) override;
    std::shared_ptr<SerialDeviceModel> serialDevice() const override;
    void setSerialDevice(const std::shared_ptr<SerialDeviceModel>& device) override;
    std::shared_ptr<TcpDeviceModel> tcpDevice() const override;
    void setTcpDevice(const std::shared_ptr<TcpDeviceModel>& device) override;
    void addBluetoothDevice(const std::shared_ptr<BluetoothDeviceModel>& device) override;
    std::vector<std::shared_ptr<BluetoothDeviceModel>> bluetoothDevices() const override;

private:
    struct Values {
        int bus = 0;
        int protocol = 0;
        std::shared_ptr<BluetoothDeviceModel> bluetooth;
        std::shared_ptr<SerialDeviceModel> serial;
        std::shared_ptr<TcpDeviceModel> tcp;
    };

    Values read() const;
    std::vector<std::shared_ptr<BluetoothDeviceModel>> readRemembered() const;

    const std::shared_ptr<obd::ISettings> m_settings;
    // Serialises the writers of the store, so two writes never interleave.
    std::mutex m_storeLock;
    // Guards the fields below.
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<BluetoothDeviceModel>> m_remembered;
    Values m_values;
};

} // namespace torvane
