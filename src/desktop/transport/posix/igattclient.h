#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

// One characteristic of a discovered GATT service.
struct GattCharacteristic {
    std::string uuid; // 128-bit, lower-case text form
    bool notifiable = false;
    bool writable = false; // write with response
};

// Result of enabling notifications on a characteristic.
enum class GattNotifyResult { Enabled, NoConfigurationDescriptor, Refused };

// Hears what the peer sends (on the client's own thread).
class IGattListener {
public:
    virtual ~IGattListener() = default;
    virtual void onGattNotification(const std::vector<uint8_t>& value) = 0;
};

// The central's view of one Bluetooth LE peer: what the LE bus needs from the
// platform. Every call blocks until its step is done or its bound has passed;
// a failing call leaves its reason in errorText. Characteristics are named by
// their index in the list findService returned.
class IGattClient {
public:
    virtual ~IGattClient() = default;
    // False when this machine has no usable Bluetooth LE support.
    virtual bool available() = 0;
    // Receives notifications from then on; nullptr stops delivery.
    virtual void setListener(IGattListener* listener) = 0;
    // Connects as central to the device at address.
    virtual bool connectDevice(const std::string& address, std::chrono::milliseconds timeout) = 0;
    // Discovers the services, takes the one with serviceUuid and lists its
    // characteristics in the order the peer gives them; false when missing.
    virtual bool findService(const std::string& serviceUuid, std::vector<GattCharacteristic>& characteristics) = 0;
    // Writes the client configuration descriptor of a characteristic.
    virtual GattNotifyResult enableNotifications(int characteristic) = 0;
    virtual bool disableNotifications(int characteristic) = 0;
    // One write with response.
    virtual bool writeValue(int characteristic, const std::vector<uint8_t>& value,
                            std::chrono::milliseconds timeout) = 0;
    // The negotiated ATT MTU; 0 when unknown.
    virtual int mtu() = 0;
    virtual bool disconnectDevice() = 0;
    virtual std::string errorText() = 0;
};

} // namespace torvane
