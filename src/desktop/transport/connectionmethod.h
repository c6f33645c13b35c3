#pragma once

// The kind of link to the adapter. The values are the bus kinds stored under
// "connection/bus" and carried as item data by the connection-method entries,
// so they never change.
namespace obd {

enum ConnectionMethod : int {
    CONNECTION_METHOD_BLUETOOTH = 0,
    CONNECTION_METHOD_SERIAL_PORT = 1,
    CONNECTION_METHOD_WIFI = 2,
};

} // namespace obd
