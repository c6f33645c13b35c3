#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "transport/imessagebus.h"
#include "transport/iwritablebus.h"
#include "transport/posix/bledevicedescriptor.h"
#include "transport/posix/igattclient.h"

namespace tvn {
class IWritableBridge;
}

namespace torvane {

class WriteThread;

// The bus of a Bluetooth LE adapter (exactly one descriptor set): the
// program writes to the adapter's RX characteristic and hears its TX
// characteristic's notifications, which go straight into the bridge on the
// GATT client's thread. Only a write thread runs; the open result is 0 or 1.
class BleBus : public IMessageBus, public IWritableBus, private IGattListener {
public:
    // Bounds of the GATT steps.
    static constexpr std::chrono::milliseconds CONNECT_TIMEOUT{15000};
    static constexpr std::chrono::milliseconds WRITE_TIMEOUT{5000};

    // Throws std::runtime_error "BLE APIs not available" when the client
    // reports no usable LE support.
    BleBus(std::shared_ptr<BleLongDeviceDescriptor> longDescriptor,
           std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor, const std::string& address,
           std::shared_ptr<IGattClient> client);
    ~BleBus() override;

    int open(tvn::IDuplexBridge* bridge, IBusObserver* observer) override;
    bool needsAdapterReset() override;
    void close() override;
    std::string lastError() override;

    // Splits data into chunks of the negotiated payload (MTU - 3, 20 when
    // unknown) and writes each with response, in order.
    int write(const std::vector<uint8_t>& data, std::size_t& written) override;

private:
    void onGattNotification(const std::vector<uint8_t>& value) override;
    bool matches(const std::string& uuid, bool tx) const;
    bool setupCharacteristics(const std::vector<GattCharacteristic>& characteristics);
    void setError(const std::string& text);
    void release();

    const std::shared_ptr<BleLongDeviceDescriptor> m_long;
    const std::shared_ptr<BleShortDeviceDescriptor> m_short;
    const std::string m_address;
    const std::shared_ptr<IGattClient> m_client;
    std::mutex m_openLock; // open and close in turn
    bool m_connected = false;
    int m_rx = -1;
    int m_tx = -1; // notifications enabled on it
    std::unique_ptr<WriteThread> m_writer;
    std::atomic<tvn::IWritableBridge*> m_sink{nullptr};
    std::mutex m_deliveryLock; // held while a notification is handed on
    mutable std::mutex m_errorLock;
    std::string m_error;
};

} // namespace torvane
