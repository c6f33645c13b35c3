#pragma once

#include <string>

namespace torvane {

// Hears a Bluetooth device search, on the search's own thread.
class IBluetoothListener {
public:
    virtual ~IBluetoothListener() = default;
    // A device that could be the adapter; address in the upper-case colon form
    // ("00:11:22:AA:BB:CC"). The same device may be reported more than once.
    virtual void onDeviceFound(const std::string& name, const std::string& address) = 0;
    // The computer cannot search: no Bluetooth controller, BlueZ not
    // reachable, or the controller refused the discovery (turned off). Comes
    // before onSearchFinished; the paired devices may have been reported.
    virtual void onSearchUnavailable() = 0;
    // The search ended (not heard after a stop).
    virtual void onSearchFinished() = 0;
};

} // namespace torvane
