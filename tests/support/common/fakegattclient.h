/*
 * Plays a Bluetooth LE peer in memory, so that code written against the GATT client interface can
 * be tested without hardware. A test adds devices first; the code under test then connects, looks
 * up the service, enables notifications and writes, and each step is answered from the device
 * table or made to fail by a switch. Values from the peer go the other way: notify queues them and
 * one delivery thread hands them to the listener. One mutex guards the shared state and a second
 * guards just the listener pointer, so callbacks run without the state lock.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "transport/posix/igattclient.h"

namespace torvane::test {

// A characteristic of a fake LE peer.
struct FakeGattCharacteristic {
    std::string uuid;
    bool notifiable = false;
    bool writable = false;
    // When false, enableNotifications answers NoConfigurationDescriptor, even if
    // refuseConfiguration is set, because this is tested first.
    bool configurable = true; // has a client configuration descriptor
};

// A fake LE peer: one service and its characteristics.
struct FakeGattDevice {
    // Compared as plain text with the UUID passed to findService, so letter case and form must
    // match exactly.
    std::string service;
    // The position in this list is the characteristic number that enableNotifications takes and
    // writes() reports.
    std::vector<FakeGattCharacteristic> characteristics;
};

// The GATT client seam without a radio: devices by address, writes recorded
// (and handed to an optional responder), notifications delivered on a thread
// of the fake's own like the platform's, only while they are enabled.
class FakeGattClient : public IGattClient {
public:
    FakeGattClient()
        : m_thread([this] { deliverLoop(); })
    {
    }
    // Values still queued are discarded, but a callback already running is finished before join
    // returns. The object must therefore not be destroyed from inside a listener callback, where
    // the thread would join itself.
    ~FakeGattClient() override
    {
        {
            std::lock_guard lock(m_lock);
            // Set under the lock so that the delivery thread can't miss the change between testing
            // its condition and going to sleep.
            m_stop = true;
        }
        m_signal.notify_all();
        m_thread.join();
    }

    // Set-up (before the bus uses the client).
    bool supported = true;
    int negotiatedMtu = 0;
    bool refuseConfiguration = false;
    void addDevice(const std::string& address, FakeGattDevice device)
    {
        std::lock_guard lock(m_lock);
        // A second call with the same address replaces the earlier device.
        m_devices[address] = std::move(device);
    }
    // Fails every write from the count-th on (0 = the first).
    void failWritesFrom(int count)
    {
        std::lock_guard lock(m_lock);
        // Compared with the number of recorded writes. With 2, writes 0 and 1 succeed; the next
        // finds two records and fails, and since a failed write isn't recorded, the later ones
        // fail too.
        m_failFrom = count;
    }
    // Called with each written value (on the writing thread).
    void setResponder(std::function<void(const std::vector<uint8_t>&)> responder)
    {
        std::lock_guard lock(m_lock);
        m_responder = std::move(responder);
    }

    // The peer sends a value (delivered on the fake's thread).
    void notify(const std::vector<uint8_t>& value)
    {
        {
            std::lock_guard lock(m_lock);
            // Accepted in any state. Whether the value is delivered or dropped is decided when the
            // thread takes it out, not here.
            m_queue.push_back(value);
        }
        m_signal.notify_all();
    }
    void notify(const std::string& text) { notify(std::vector<uint8_t>(text.begin(), text.end())); }
    // Waits until every value sent so far was delivered or dropped.
    bool waitDelivered(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        // An empty queue is not enough, since a value leaves the queue before its callback runs;
        // m_delivering covers that gap. Called from inside the callback, this could only time out.
        return m_signal.wait_for(lock, timeout, [this] { return m_queue.empty() && !m_delivering; });
    }

    // What the bus did.
    std::vector<std::string> connectedAddresses() const
    {
        std::lock_guard lock(m_lock);
        return m_connected;
    }
    std::vector<std::pair<int, std::vector<uint8_t>>> writes() const
    {
        std::lock_guard lock(m_lock);
        return m_writes;
    }
    // Gives -1 while no characteristic is enabled.
    int enabledCharacteristic() const
    {
        std::lock_guard lock(m_lock);
        return m_enabled;
    }
    bool linkUp() const
    {
        std::lock_guard lock(m_lock);
        return m_link;
    }

    // IGattClient
    bool available() override { return supported; }
    void setListener(IGattListener* listener) override
    {
        // Held by the delivery thread during a callback, so this call waits for a running callback
        // to return. After that the old listener is no longer called. Calling it from within a
        // callback would lock the same mutex twice.
        std::lock_guard lock(m_listenerLock);
        m_listener = listener;
    }
    bool connectDevice(const std::string& address, std::chrono::milliseconds) override
    {
        std::lock_guard lock(m_lock);
        // Recorded before the lookup, so attempts at unknown addresses are listed as well.
        m_connected.push_back(address);
        if (!m_devices.count(address))
            return fail("Device not found");
        m_device = address;
        m_link = true;
        return true;
    }
    bool findService(const std::string& serviceUuid, std::vector<GattCharacteristic>& characteristics) override
    {
        std::lock_guard lock(m_lock);
        const FakeGattDevice& device = m_devices[m_device];
        if (!m_link || device.service != serviceUuid)
            return fail("Service not found");
        // Appends in table order without clearing the output. Positions match the characteristic
        // numbers only if the caller passes an empty vector.
        for (const auto& c : device.characteristics)
            characteristics.push_back({c.uuid, c.notifiable, c.writable});
        return true;
    }
    GattNotifyResult enableNotifications(int characteristic) override
    {
        std::lock_guard lock(m_lock);
        // at() throws std::out_of_range for a number outside the list; a negative one becomes a
        // huge index and throws too.
        if (!m_devices[m_device].characteristics.at(static_cast<std::size_t>(characteristic)).configurable)
            return GattNotifyResult::NoConfigurationDescriptor;
        if (refuseConfiguration) {
            fail("Descriptor write refused");
            return GattNotifyResult::Refused;
        }
        // One characteristic can be enabled at a time; enabling another replaces it.
        m_enabled = characteristic;
        return GattNotifyResult::Enabled;
    }
    bool disableNotifications(int characteristic) override
    {
        std::lock_guard lock(m_lock);
        if (m_enabled != characteristic)
            return fail("Not enabled");
        m_enabled = -1;
        return true;
    }
    bool writeValue(int characteristic, const std::vector<uint8_t>& value, std::chrono::milliseconds) override
    {
        std::function<void(const std::vector<uint8_t>&)> responder;
        {
            std::lock_guard lock(m_lock);
            if (m_failFrom >= 0 && static_cast<int>(m_writes.size()) >= m_failFrom)
                return fail("Write refused");
            m_writes.emplace_back(characteristic, value);
            // Copied here and called after the lock is released, because a responder will
            // typically call notify, which takes the same lock.
            responder = m_responder;
        }
        if (responder)
            responder(value);
        return true;
    }
    int mtu() override { return negotiatedMtu; }
    bool disconnectDevice() override
    {
        std::lock_guard lock(m_lock);
        m_link = false;
        return true;
    }
    std::string errorText() override
    {
        std::lock_guard lock(m_lock);
        return m_error;
    }

private:
    // Stores the text for errorText and returns false, so a caller can fail in one statement. The
    // caller must already hold m_lock.
    bool fail(const std::string& text)
    {
        m_error = text;
        return false;
    }
    // Takes one value at a time, in the order sent, and holds the state lock except during the
    // callback.
    void deliverLoop()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_signal.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            std::vector<uint8_t> value = std::move(m_queue.front());
            m_queue.pop_front();
            // Sampled as the value is taken. Disabling notifications after this point doesn't stop
            // this value.
            const bool enabled = m_enabled >= 0;
            m_delivering = true;
            // Released so that the listener can write to, query or notify this client from its
            // callback.
            lock.unlock();
            if (enabled) {
                std::lock_guard listener(m_listenerLock);
                if (m_listener)
                    m_listener->onGattNotification(value);
            }
            lock.lock();
            m_delivering = false;
            // Wakes waitDelivered, which shares this condition variable with the loop.
            m_signal.notify_all();
        }
    }

    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    std::map<std::string, FakeGattDevice> m_devices;
    std::string m_device;
    bool m_link = false;
    int m_enabled = -1;
    int m_failFrom = -1;
    std::vector<std::string> m_connected;
    std::vector<std::pair<int, std::vector<uint8_t>>> m_writes;
    std::function<void(const std::vector<uint8_t>&)> m_responder;
    std::string m_error;
    std::deque<std::vector<uint8_t>> m_queue;
    bool m_delivering = false;
    bool m_stop = false;
    std::mutex m_listenerLock;
    IGattListener* m_listener = nullptr;
    std::thread m_thread; // last: starts after everything above is made
};

} // namespace torvane::test
