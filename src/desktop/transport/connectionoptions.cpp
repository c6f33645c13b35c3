/*
 * Holds the connection settings in memory and moves them to and from the settings store. The
 * constructor and load fill the values through read, setters change them under m_lock and then
 * notify, and save writes a snapshot back. The remembered Bluetooth adapters are a separate list,
 * which addBluetoothDevice writes at once without waiting for save. Where both mutexes are needed,
 * m_storeLock is taken before m_lock, and m_lock is not held during a store access, so getters do
 * not wait for the store.
 */
#include "transport/connectionoptions.h"

#include <string>
#include <utility>

#include "obd/link/datalinkprotocol.h"
#include "transport/bluetoothdevicemodel.h"
#include "transport/storedlist.h"

namespace torvane {

namespace {

// These strings tie the program to settings already saved: after renaming one, its old value is no
// longer found and read falls back to the default.
const char* const KEY_BUS = "connection/bus";
const char* const KEY_PROTOCOL = "connection/protocol";
const char* const KEY_BT_NAME = "connection/bt/name";
const char* const KEY_BT_ADDRESS = "connection/bt/address";
const char* const KEY_BT_PORT = "connection/bt/port";
const char* const KEY_SERIAL_DEVICE = "connection/serial/device";
const char* const KEY_SERIAL_AUTOBAUDRATE = "connection/serial/autobaudrate";
const char* const KEY_SERIAL_BAUDRATE = "connection/serial/baudrate";
const char* const KEY_SERIAL_INITIALBAUDRATE = "connection/serial/initialbaudrate";
const char* const KEY_SERIAL_DESCRIPTION = "connection/serial/description";
const char* const KEY_TCP_ADDRESS = "connection/tcp/address";
const char* const KEY_TCP_PORT = "connection/tcp/port";

const char* const ARRAY_BLUETOOTH = "bluetooth";

const char* const DEFAULT_TCP_ADDRESS = "192.168.0.10";
constexpr unsigned DEFAULT_TCP_PORT = 35000;
constexpr unsigned BUS_KINDS = 3;
// A store that cannot list its entries is read up to this many adapters.
constexpr int MAX_REMEMBERED = 256;

std::string optionsKey(const char* array, const char* name)
{
    return std::string(array) + '/' + name;
}

// Builds the key of one array entry, such as "bluetooth/1/name"; the overload above builds keys of
// the array itself, such as "bluetooth/size".
std::string optionsKey(const char* array, std::size_t index, const char* name)
{
    return std::string(array) + '/' + std::to_string(index) + '/' + name;
}

} // namespace

// Reads without m_lock because no other thread can have the object yet. The settings pointer is
// used at once and must not be null.
ConnectionOptions::ConnectionOptions(std::shared_ptr<obd::ISettings> settings)
    : m_settings(std::move(settings))
{
    m_values = read();
    m_remembered = readRemembered();
}

// Builds a complete set from the store. Each device pointer is filled whatever keys are absent,
// because save dereferences all three without a check.
ConnectionOptions::Values ConnectionOptions::read() const
{
    Values values;

    int bus = 0;
    // The cast turns a negative number into a huge one, so a single comparison accepts just 0 to
    // 2; otherwise the bus stays 0.
    if (m_settings->getInt(KEY_BUS, bus) && static_cast<unsigned>(bus) < BUS_KINDS)
        values.bus = bus;

    int protocol = 0;
    if (m_settings->getInt(KEY_PROTOCOL, protocol) && obd::IsValidDataLinkProtocol(protocol))
        values.protocol = protocol;

    std::string name;
    std::string address;
    int port = 0;
    // Name, address and port count only together; if one is absent, a placeholder with an empty
    // address takes their place.
    if (m_settings->getString(KEY_BT_NAME, name) && m_settings->getString(KEY_BT_ADDRESS, address) &&
        m_settings->getInt(KEY_BT_PORT, port))
        values.bluetooth = std::make_shared<BluetoothDeviceModel>(name, address, port);
    else
        values.bluetooth = std::make_shared<BluetoothDeviceModel>("", "", kBluetoothPort);

    std::string device;
    int autoBaudrate = 1;
    if (m_settings->getString(KEY_SERIAL_DEVICE, device) && m_settings->getInt(KEY_SERIAL_AUTOBAUDRATE, autoBaudrate)) {
        std::string description;
        // The result is ignored on purpose: a device without a description is still usable.
        m_settings->getString(KEY_SERIAL_DESCRIPTION, description);
        // Any non-zero value means automatic; the stored rates are then not read at all.
        if (autoBaudrate != 0) {
            values.serial = std::make_shared<SerialDeviceModel>(device, description);
        } else {
            int baudrate = 9600;
            int initialBaudrate = 0;
            m_settings->getInt(KEY_SERIAL_BAUDRATE, baudrate);
            m_settings->getInt(KEY_SERIAL_INITIALBAUDRATE, initialBaudrate);
            values.serial = std::make_shared<SerialDeviceModel>(device, baudrate, initialBaudrate, description);
        }
    } else {
        values.serial = std::make_shared<SerialDeviceModel>("", "");
    }

    std::string tcpAddress;
    int tcpPort = 0;
    // Address and port are taken as a pair: a stored address without a port gives the default for
    // both.
    if (m_settings->getString(KEY_TCP_ADDRESS, tcpAddress) && m_settings->getInt(KEY_TCP_PORT, tcpPort))
        values.tcp = std::make_shared<TcpDeviceModel>(tcpAddress, static_cast<unsigned>(tcpPort));
    else
        values.tcp = std::make_shared<TcpDeviceModel>(DEFAULT_TCP_ADDRESS, DEFAULT_TCP_PORT);

    return values;
}

std::vector<std::shared_ptr<BluetoothDeviceModel>> ConnectionOptions::readRemembered() const
{
    std::vector<std::shared_ptr<BluetoothDeviceModel>> remembered;
    // The entries the file holds, whatever size it claims.
    for (int n : readStoredList(*m_settings, ARRAY_BLUETOOTH, MAX_REMEMBERED).indices) {
        std::string name;
        std::string address;
        if (!m_settings->getString(optionsKey(ARRAY_BLUETOOTH, n, "name"), name))
            continue;
        // Follows the rule of addBluetoothDevice, which refuses devices without an address. The
        // array stores no port, so each entry gets kBluetoothPort.
        if (!m_settings->getString(optionsKey(ARRAY_BLUETOOTH, n, "address"), address) || address.empty())
            continue;
        remembered.push_back(std::make_shared<BluetoothDeviceModel>(name, address, kBluetoothPort));
    }
    return remembered;
}

void ConnectionOptions::load()
{
    // Reads before taking m_lock, then replaces the whole set in one step, so a getter sees either
    // the old values or the new. Changes set but not saved are lost.
    Values values = read();
    std::lock_guard lock(m_lock);
    m_values = std::move(values);
}

void ConnectionOptions::save()
{
    std::lock_guard store(m_storeLock);
    Values values;
    {
        // The snapshot is taken after m_storeLock. Taken before it, a save that had to wait could
        // overwrite newer values with its older copy.
        std::lock_guard lock(m_lock);
        values = m_values;
    }
    m_settings->setInt(KEY_BUS, values.bus);
    m_settings->setInt(KEY_PROTOCOL, values.protocol);
    m_settings->setString(KEY_BT_NAME, values.bluetooth->name());
    m_settings->setString(KEY_BT_ADDRESS, values.bluetooth->address());
    m_settings->setInt(KEY_BT_PORT, values.bluetooth->port());
    m_settings->setString(KEY_SERIAL_DEVICE, values.serial->device());
    m_settings->setInt(KEY_SERIAL_AUTOBAUDRATE, values.serial->autoBaudrate() ? 1 : 0);
    m_settings->setInt(KEY_SERIAL_BAUDRATE, values.serial->baudrate());
    m_settings->setInt(KEY_SERIAL_INITIALBAUDRATE, values.serial->initialBaudrate());
    m_settings->setString(KEY_SERIAL_DESCRIPTION, values.serial->description());
    m_settings->setString(KEY_TCP_ADDRESS, values.tcp->address());
    m_settings->setInt(KEY_TCP_PORT, static_cast<int>(values.tcp->port()));
}

int ConnectionOptions::bus() const
{
    std::lock_guard lock(m_lock);
    return m_values.bus;
}

void ConnectionOptions::setBus(int bus)
{
    {
        std::lock_guard lock(m_lock);
        m_values.bus = bus;
    }
    // Fires even when the value is unchanged, so a listener must not answer by setting it again
    // unconditionally.
    notify(ConnectionOptionsEvent::Bus);
}

int ConnectionOptions::protocol() const
{
    std::lock_guard lock(m_lock);
    return m_values.protocol;
}

void ConnectionOptions::setProtocol(int protocol)
{
    {
        std::lock_guard lock(m_lock);
        m_values.protocol = protocol;
    }
    notify(ConnectionOptionsEvent::Protocol);
}

std::shared_ptr<BluetoothDeviceModel> ConnectionOptions::bluetoothDevice() const
{
    // The copied pointer keeps the device alive for the caller even if a setter replaces it
    // meanwhile.
    std::lock_guard lock(m_lock);
    return m_values.bluetooth;
}

void ConnectionOptions::setBluetoothDevice(const std::shared_ptr<BluetoothDeviceModel>& device)
{
    // The values always hold a device: an empty pointer changes nothing.
    if (device) {
        std::lock_guard lock(m_lock);
        m_values.bluetooth = device;
    }
    // The event also fires when an empty pointer was ignored, so listeners should read the current
    // device instead of assuming a new one.
    notify(ConnectionOptionsEvent::BluetoothDevice);
}

std::shared_ptr<SerialDeviceModel> ConnectionOptions::serialDevice() const
{
    std::lock_guard lock(m_lock);
    return m_values.serial;
}

void ConnectionOptions::setSerialDevice(const std::shared_ptr<SerialDeviceModel>& device)
{
    // An empty pointer leaves the old device in place, which keeps save free of null checks.
    if (device) {
        std::lock_guard lock(m_lock);
        m_values.serial = device;
    }
    notify(ConnectionOptionsEvent::SerialDevice);
}

std::shared_ptr<TcpDeviceModel> ConnectionOptions::tcpDevice() const
{
    std::lock_guard lock(m_lock);
    return m_values.tcp;
}

void ConnectionOptions::setTcpDevice(const std::shared_ptr<TcpDeviceModel>& device)
{
    if (device) {
        std::lock_guard lock(m_lock);
        m_values.tcp = device;
    }
    notify(ConnectionOptionsEvent::TcpDevice);
}

void ConnectionOptions::addBluetoothDevice(const std::shared_ptr<BluetoothDeviceModel>& device)
{
    // A device without an address cannot be connected to again.
    if (!device || device->address().empty())
        return;
    // Held from the list change to the last store write, so the stored array follows the order in
    // which devices were added.
    std::lock_guard store(m_storeLock);
    std::vector<std::shared_ptr<BluetoothDeviceModel>> list;
    {
        std::lock_guard lock(m_lock);
        auto it = m_remembered.begin();
        for (; it != m_remembered.end(); ++it) {
            if ((*it)->address() == device->address())
                break;
        }
        if (it != m_remembered.end()) {
            // Same address and same name: nothing to write, and the entry keeps its position.
            if ((*it)->name() == device->name())
                return;
            // With A, B, C remembered, a renamed B gives A, C, B. Erasing first keeps each added
            // address from appearing twice.
            m_remembered.erase(it);
        }
        m_remembered.push_back(device);
        // The copy lets the store be written after m_lock is released, while getters go on.
        list = m_remembered;
    }
    // Entries a damaged file held beyond the list go with the old array.
    m_settings->remove(ARRAY_BLUETOOTH);
    // Stored entries count from 1, the vector from 0: two devices become bluetooth/1 and
    // bluetooth/2, with size 2.
    for (std::size_t n = 1; n <= list.size(); ++n) {
        m_settings->setString(optionsKey(ARRAY_BLUETOOTH, n, "name"), list[n - 1]->name());
        m_settings->setString(optionsKey(ARRAY_BLUETOOTH, n, "address"), list[n - 1]->address());
    }
    m_settings->setInt(optionsKey(ARRAY_BLUETOOTH, "size"), static_cast<int>(list.size()));
}

std::vector<std::shared_ptr<BluetoothDeviceModel>> ConnectionOptions::bluetoothDevices() const
{
    std::lock_guard lock(m_lock);
    // Returns a copy of the list, so a later addBluetoothDevice does not disturb a caller still
    // iterating; the device objects themselves are shared.
    return m_remembered;
}

} // namespace torvane
