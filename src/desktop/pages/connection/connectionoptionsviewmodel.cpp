/*
 * Turns the option store's contents into items a dialog can show, and the user's picks back into
 * device models written to that store. Construction takes a snapshot of the options, registers as
 * a listener and probes the serial ports. After that load emits the stored options as one item,
 * the setters write straight through to the store, and restore puts the snapshot back. The probed
 * port list is shared by the methods that list, find and store a port, so they agree on order and
 * names. Connect stateChanged before calling load, since nothing is kept for a slot connected
 * later.
 */
#include "pages/connection/connectionoptionsviewmodel.h"

#include <string>
#include <utility>

#include "services/settings/iconfiguration.h"
#include "services/text/textlookup.h"
#include "transport/bluetoothdevicemodel.h"
#include "transport/iserialprober.h"
#include "transport/posix/serialprober.h"

namespace torvane {

namespace {

// The protocol list covers the values 0 to 9, cast straight to the enum, so the enum's values must
// stay contiguous from 0. A protocol numbered 10 or above is not offered until this count grows.
constexpr int kProtocolCount = 10;
// Returned by reference so that the test switch can assign to it. The static is shared by the
// whole process and stays set until it is assigned again.
std::shared_ptr<ISerialProber>& proberForTesting()
{
    static std::shared_ptr<ISerialProber> prober;
    return prober;
}

// Never returns null: a prober set for testing wins, otherwise a new one is made for this call.
std::shared_ptr<ISerialProber> systemProber()
{
    if (const std::shared_ptr<ISerialProber>& prober = proberForTesting())
        return prober;
    return std::make_shared<SerialProber>();
}

// A null device gives an item left at its defaults rather than a null pointer, so receivers can
// read the address and name without a check.
std::shared_ptr<BluetoothDeviceItemViewModel> bluetoothItem(const std::shared_ptr<BluetoothDeviceModel>& device)
{
    auto item = std::make_shared<BluetoothDeviceItemViewModel>();
    if (device) {
        item->address = QString::fromStdString(device->address());
        item->name = QString::fromStdString(device->name());
    }
    return item;
}

} // namespace

ConnectionOptionsViewModel::ConnectionOptionsViewModel(std::shared_ptr<IConfiguration> configuration,
                                                       std::shared_ptr<IConnectionOptions> options, QObject* parent)
    : ConnectionOptionsViewModel(std::move(configuration), std::move(options), systemProber(), parent)
{
}

// The options must not be null. A null prober is accepted and leaves the port list empty, so
// serial ports can then only be stored as typed.
ConnectionOptionsViewModel::ConnectionOptionsViewModel(std::shared_ptr<IConfiguration> configuration,
                                                       std::shared_ptr<IConnectionOptions> options,
                                                       const std::shared_ptr<ISerialProber>& prober, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_options(std::move(options))
{
    // The snapshot shares the device objects instead of copying them. That is enough because the
    // setters here put a new object in the store and leave the old one unaltered.
    m_kept.bus = m_options->bus();
    m_kept.protocol = m_options->protocol();
    m_kept.bluetooth = m_options->bluetoothDevice();
    m_kept.serial = m_options->serialDevice();
    m_kept.tcp = m_options->tcpDevice();
    m_options->addListener(this);
    if (prober)
        m_serialPorts = prober->probe();
}

// Affects only view models made afterwards, because the ports are probed during construction.
void ConnectionOptionsViewModel::setSerialProberForTesting(std::shared_ptr<ISerialProber> prober)
{
    proberForTesting() = std::move(prober);
}

ConnectionOptionsViewModel::~ConnectionOptionsViewModel()
{
    // The store is shared and can outlive this object, so it must not go on holding a pointer to
    // it.
    m_options->removeListener(this);
}

QList<std::shared_ptr<ConnectionMethodItemViewModel>> ConnectionOptionsViewModel::connectionMethods() const
{
    QList<std::shared_ptr<ConnectionMethodItemViewModel>> list;
    for (obd::ConnectionMethod method :
         {obd::CONNECTION_METHOD_BLUETOOTH, obd::CONNECTION_METHOD_SERIAL_PORT, obd::CONNECTION_METHOD_WIFI})
        list.append(std::make_shared<ConnectionMethodItemViewModel>(
            ConnectionMethodItemViewModel{method, connectionMethodText(method)}));
    return list;
}

QList<std::shared_ptr<ConnectionProtocolItemViewModel>> ConnectionOptionsViewModel::protocols() const
{
    QList<std::shared_ptr<ConnectionProtocolItemViewModel>> list;
    for (int value = 0; value < kProtocolCount; ++value) {
        const auto protocol = static_cast<obd::DataLinkProtocol>(value);
        list.append(std::make_shared<ConnectionProtocolItemViewModel>(ConnectionProtocolItemViewModel{
            protocol, QString::fromStdString(obd::GetDataLinkProtocolDescription(protocol))}));
    }
    return list;
}

QList<std::shared_ptr<BluetoothDeviceItemViewModel>> ConnectionOptionsViewModel::bluetoothDevices() const
{
    QList<std::shared_ptr<BluetoothDeviceItemViewModel>> list;
    for (const auto& device : m_options->bluetoothDevices())
        list.append(bluetoothItem(device));
    return list;
}

// Keeps the order of the probed ports, one item for each, so that an index from serialPortIndex
// fits this list. The item's name is the friendly name, not the port name.
QList<std::shared_ptr<SerialDeviceItemViewModel>> ConnectionOptionsViewModel::serialDevices() const
{
    QList<std::shared_ptr<SerialDeviceItemViewModel>> list;
    for (const auto& port : m_serialPorts)
        list.append(std::make_shared<SerialDeviceItemViewModel>(SerialDeviceItemViewModel{
            QString::fromStdString(port->friendlyName), QString::fromStdString(port->description)}));
    return list;
}

int ConnectionOptionsViewModel::serialPortIndex(const QString& device) const
{
    const std::string name = device.toStdString();
    for (std::size_t i = 0; i < m_serialPorts.size(); ++i) {
        // An exact, case-sensitive match on the port name, which is what setSerialDevice stores. A
        // friendly name does not match here unless the two are the same.
        if (m_serialPorts[i]->port == name)
            return static_cast<int>(i);
    }
    return -1;
}

QList<int> ConnectionOptionsViewModel::baudRates() const
{
    QList<int> list;
    for (int rate : m_configuration->baudRates())
        list.append(rate);
    return list;
}

QList<int> ConnectionOptionsViewModel::initialBaudRates() const
{
    QList<int> list;
    for (int rate : m_configuration->initialBaudRates())
        list.append(rate);
    return list;
}

// Missing devices still give filled-in items: without a serial device the rates are 0 and
// automatic baud rate is on, and without a TCP device the address is empty and the port 0. The
// receiver need not test the inner items for null.
void ConnectionOptionsViewModel::load()
{
    const std::shared_ptr<SerialDeviceModel> serial = m_options->serialDevice();
    const std::shared_ptr<TcpDeviceModel> tcp = m_options->tcpDevice();
    const std::shared_ptr<BluetoothDeviceModel> bluetooth = m_options->bluetoothDevice();
    const int bus = m_options->bus();
    const int protocol = m_options->protocol();

    auto item = std::make_shared<ConnectionOptionsItemViewModel>();
    item->protocol = static_cast<obd::DataLinkProtocol>(protocol);
    item->method = static_cast<obd::ConnectionMethod>(bus);
    item->bluetoothDevice = bluetoothItem(bluetooth);
    item->serialDevice = std::make_shared<SerialDeviceItemViewModel>();
    item->baudRate = 0;
    item->initialBaudRate = 0;
    item->autoBaudRate = true;
    if (serial) {
        // This name is the stored port name, whereas serialDevices shows friendly names. To select
        // the entry in a list, look it up with serialPortIndex instead of comparing names.
        item->serialDevice->name = QString::fromStdString(serial->device());
        item->serialDevice->description = QString::fromStdString(serial->description());
        item->baudRate = serial->baudrate();
        item->initialBaudRate = serial->initialBaudrate();
        item->autoBaudRate = serial->autoBaudrate();
    }
    item->tcpDevice = std::make_shared<TcpDeviceItemViewModel>(TcpDeviceItemViewModel{QString(), 0});
    if (tcp) {
        item->tcpDevice->address = QString::fromStdString(tcp->address());
        item->tcpDevice->port = static_cast<int>(tcp->port());
    }
    emit stateChanged(std::make_shared<Loaded>(std::move(item)));
}

void ConnectionOptionsViewModel::setProtocol(int protocol)
{
    m_options->setProtocol(protocol);
}

void ConnectionOptionsViewModel::setConnectionMethod(int method)
{
    m_options->setBus(method);
}

void ConnectionOptionsViewModel::setBluetoothDevice(const QString& address, const QString& name)
{
    m_options->setBluetoothDevice(
        std::make_shared<BluetoothDeviceModel>(name.toStdString(), address.toStdString(), kBluetoothPort));
}

// For example, if a probed port has the friendly name "USB Adapter" and the port name "ttyUSB0",
// the text "USB Adapter" is stored as "ttyUSB0" with that port's description. Text that matches no
// friendly name is stored unchanged with an empty description.
void ConnectionOptionsViewModel::setSerialDevice(const QString& text, bool autoBaudRate, int baudRate,
                                                 int initialBaudRate)
{
    std::string device = text.toStdString();
    std::string description;
    for (const auto& port : m_serialPorts) {
        if (port->friendlyName == device) {
            device = port->port;
            description = port->description;
            // The first match wins. Stopping here also matters because device now holds the port
            // name and must not be compared with the remaining friendly names.
            break;
        }
    }
    if (autoBaudRate)
        m_options->setSerialDevice(std::make_shared<SerialDeviceModel>(std::move(device), std::move(description)));
    else
        m_options->setSerialDevice(
            std::make_shared<SerialDeviceModel>(std::move(device), baudRate, initialBaudRate, std::move(description)));
}

void ConnectionOptionsViewModel::setTcpDevice(const QString& address, int port)
{
    // The port must not be negative, since the cast to unsigned would turn it into a very large
    // number.
    m_options->setTcpDevice(std::make_shared<TcpDeviceModel>(address.toStdString(), static_cast<unsigned int>(port)));
}

void ConnectionOptionsViewModel::restore()
{
    // Only what changed is set, so listeners hear of nothing else.
    if (m_options->bus() != m_kept.bus)
        m_options->setBus(m_kept.bus);
    if (m_options->protocol() != m_kept.protocol)
        m_options->setProtocol(m_kept.protocol);
    // Devices are compared by pointer, not by content. Choosing the same device again makes a new
    // object, so it counts as changed and the original object is put back.
    if (m_options->bluetoothDevice() != m_kept.bluetooth)
        m_options->setBluetoothDevice(m_kept.bluetooth);
    if (m_options->serialDevice() != m_kept.serial)
        m_options->setSerialDevice(m_kept.serial);
    if (m_options->tcpDevice() != m_kept.tcp)
        m_options->setTcpDevice(m_kept.tcp);
}

// Other events are dropped. The device is read from the store at this moment, and if the store has
// none, the state carries an empty item.
void ConnectionOptionsViewModel::onEvent(const ConnectionOptionsEvent& event)
{
    if (event != ConnectionOptionsEvent::BluetoothDevice)
        return;
    emit stateChanged(std::make_shared<BluetoothDeviceAdded>(bluetoothItem(m_options->bluetoothDevice())));
}

} // namespace torvane
