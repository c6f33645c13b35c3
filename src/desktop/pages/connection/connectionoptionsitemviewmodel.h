#pragma once

#include <memory>

#include <QString>

#include "pages/connection/connectionoptionsmetatypes.h"

namespace torvane {

// The records the connection options dialog shows; made once, never changed.

struct ConnectionMethodItemViewModel {
    obd::ConnectionMethod method;
    QString text;
};

struct ConnectionProtocolItemViewModel {
    obd::DataLinkProtocol protocol;
    QString text;
};

struct BluetoothDeviceItemViewModel {
    QString address;
    QString name;
};

// A probed port (name: its friendly name) or the stored device (name: the
// stored port name, or what the user typed).
struct SerialDeviceItemViewModel {
    QString name;
    QString description;
};

struct TcpDeviceItemViewModel {
    QString address;
    int port;
};

struct ConnectionOptionsItemViewModel {
    obd::DataLinkProtocol protocol;
    obd::ConnectionMethod method;
    std::shared_ptr<BluetoothDeviceItemViewModel> bluetoothDevice;
    std::shared_ptr<SerialDeviceItemViewModel> serialDevice;
    int baudRate;
    int initialBaudRate;
    bool autoBaudRate;
    std::shared_ptr<TcpDeviceItemViewModel> tcpDevice;
};

} // namespace torvane
