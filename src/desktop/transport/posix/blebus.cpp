/*
 * Carries adapter traffic over a Bluetooth LE GATT link. open connects, finds the service, picks
 * the two characteristics, starts the write thread and finally publishes the bridge in m_sink;
 * from then on that thread sends through write while notifications enter the bridge on the
 * client's thread. release undoes whatever part of this was reached, so failed opens, reopening
 * and close share it. open and close run it under m_openLock, and m_deliveryLock keeps the sink
 * from being cleared in the middle of a delivery.
 */
#include "transport/posix/blebus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "common/tracelogger.h"
#include "transport/writethread.h"
#include "tvn/iduplexbridge.h"

namespace torvane {

namespace {

vantrel::NullDebugStream bleDebug;

// Payload of one write when the MTU is not known (the ATT minimum 23 - 3).
constexpr std::size_t BLE_DEFAULT_PAYLOAD = 20;

std::string bleLowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A 16-bit id in the Bluetooth base UUID.
std::string bleBaseUuid(uint16_t id)
{
    // Room for the 36 characters and the terminator; 0xFFF1 becomes
    // 0000fff1-0000-1000-8000-00805f9b34fb.
    char text[40];
    std::snprintf(text, sizeof text, "0000%04x-0000-1000-8000-00805f9b34fb", static_cast<unsigned>(id));
    return text;
}

} // namespace

BleBus::BleBus(std::shared_ptr<BleLongDeviceDescriptor> longDescriptor,
               std::shared_ptr<BleShortDeviceDescriptor> shortDescriptor, const std::string& address,
               std::shared_ptr<IGattClient> client)
    : m_long(std::move(longDescriptor))
    , m_short(std::move(shortDescriptor))
    , m_address(address)
    , m_client(std::move(client))
{
    // Thrown before the listener is registered, so the client never keeps a pointer to a bus whose
    // construction failed.
    if (!m_client || !m_client->available())
        throw std::runtime_error("BLE APIs not available");
    m_client->setListener(this);
}

BleBus::~BleBus()
{
    close();
    // The client is shared and may outlive this bus, so its pointer to the bus must go.
    m_client->setListener(nullptr);
}

bool BleBus::matches(const std::string& uuid, bool tx) const
{
    const std::string own = bleLowerCase(uuid);
    if (m_long)
        return own == bleLowerCase(tx ? m_long->tx : m_long->rx);
    if (m_short)
        return own == bleBaseUuid(tx ? m_short->tx : m_short->rx);
    return false;
}

void BleBus::setError(const std::string& text)
{
    // A lock of its own: the write thread reports errors here while release, with m_openLock held,
    // waits for that thread to end. Taking m_openLock would deadlock the two.
    std::lock_guard lock(m_errorLock);
    m_error = text;
}

std::string BleBus::lastError()
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

bool BleBus::needsAdapterReset()
{
    return true;
}

bool BleBus::setupCharacteristics(const std::vector<GattCharacteristic>& characteristics)
{
    for (std::size_t i = 0; i < characteristics.size(); ++i) {
        const GattCharacteristic& c = characteristics[i];
        bleDebug << "Got characteristic";
        // The first usable match wins. When enabling notifications fails, m_tx stays -1, so a
        // later characteristic with the same UUID can still be tried; without one the setup fails.
        if (m_tx < 0 && c.notifiable && matches(c.uuid, true)) {
            bleDebug << " -> TX characteristic";
            switch (m_client->enableNotifications(static_cast<int>(i))) {
            case GattNotifyResult::Enabled:
                m_tx = static_cast<int>(i);
                break;
            case GattNotifyResult::NoConfigurationDescriptor:
                LOG_ERROR << "Failed to get configuration descriptor";
                break;
            case GattNotifyResult::Refused: {
                const std::string text = m_client->errorText();
                LOG_ERROR << "Failed to set descriptor value: " << text;
                setError(text);
                break;
            }
            }
        } else if (m_rx < 0 && c.writable && matches(c.uuid, false)) {
            bleDebug << " -> RX characteristic";
            m_rx = static_cast<int>(i);
        }
    }
    return m_tx >= 0 && m_rx >= 0;
}

int BleBus::open(tvn::IDuplexBridge* bridge, IBusObserver* observer)
{
    std::lock_guard lock(m_openLock);
    release(); // opened again while open: the old link goes first
    LOG_INFO << "connect";
    if (!m_client->connectDevice(m_address, CONNECT_TIMEOUT)) {
        setError(m_client->errorText());
        LOG_ERROR << "Failed to get device handle";
        return BUS_OPEN_FAILED;
    }
    // Set before the next step so that release disconnects if the service or a characteristic is
    // missing.
    m_connected = true;
    std::vector<GattCharacteristic> characteristics;
    // m_short is dereferenced unchecked, so one of the descriptors must be set.
    if (!m_client->findService(m_long ? m_long->service : m_short->service, characteristics)) {
        setError(m_client->errorText());
        LOG_ERROR << "Failed to get service buffer";
        release();
        return BUS_OPEN_FAILED;
    }
    if (!setupCharacteristics(characteristics)) {
        LOG_ERROR << "Failed to setup characteristic";
        release();
        return BUS_OPEN_FAILED;
    }
    m_writer = std::make_unique<WriteThread>(this, bridge, observer);
    if (!m_writer->start() || !m_writer->waitStarted()) {
        LOG_ERROR << "Failed to start thread on time";
        LOG_ERROR << "Failed to launch write thread";
        release();
        return BUS_OPEN_FAILED;
    }
    m_sink = bridge; // last: notifications flow from here on
    return BUS_OPEN_OK;
}

void BleBus::close()
{
    std::lock_guard lock(m_openLock);
    release();
}

void BleBus::release()
{
    // The write thread ends first because write uses m_rx and the connection, both taken away
    // below.
    if (m_writer) {
        m_writer->requestStop();
        m_writer->join();
        m_writer.reset();
    }
    if (m_tx >= 0) {
        if (!m_client->disableNotifications(m_tx)) {
            const std::string text = m_client->errorText();
            LOG_ERROR << "Failed to unregister TX event: " << text;
            setError(text);
        }
        m_tx = -1;
    }
    m_rx = -1;
    {
        // Waits for a delivery in progress; none starts after this.
        std::lock_guard delivery(m_deliveryLock);
        m_sink = nullptr;
    }
    if (m_connected) {
        if (!m_client->disconnectDevice()) {
            const std::string text = m_client->errorText();
            LOG_ERROR << "Failed to close device handle: " << text;
            setError(text);
        }
        m_connected = false;
    }
}

int BleBus::write(const std::vector<uint8_t>& data, std::size_t& written)
{
    const int mtu = m_client->mtu();
    // Three bytes of the MTU go to the ATT write header: an MTU of 185 leaves 182 per chunk.
    const std::size_t payload = mtu > 3 ? static_cast<std::size_t>(mtu - 3) : BLE_DEFAULT_PAYLOAD;
    written = 0;
    // With 20 bytes per chunk, 50 bytes go out as 20, 20 and 10. The body runs at least once, so
    // empty data still makes one empty write. After a failure, written counts only the bytes of
    // the earlier chunks.
    do {
        const std::size_t size = std::min(payload, data.size() - written);
        const std::vector<uint8_t> chunk(data.begin() + static_cast<std::ptrdiff_t>(written),
                                         data.begin() + static_cast<std::ptrdiff_t>(written + size));
        if (!m_client->writeValue(m_rx, chunk, WRITE_TIMEOUT)) {
            const std::string text = m_client->errorText();
            LOG_ERROR << "Failed to write: " << text;
            setError(text);
            return BUS_WRITE_ERROR;
        }
        written += size;
    } while (written < data.size());
    return BUS_WRITE_OK;
}

void BleBus::onGattNotification(const std::vector<uint8_t>& value)
{
    if (value.empty() || !m_sink.load())
        return;
    std::lock_guard delivery(m_deliveryLock);
    // Loaded again under the lock, since release may have cleared the sink after the first test.
    if (tvn::IWritableBridge* sink = m_sink.load())
        sink->write(value);
}

} // namespace torvane
