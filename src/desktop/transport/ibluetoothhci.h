#pragma once

namespace torvane {

class IBluetoothListener;

// Bluetooth device discovery: one per process.
class IBluetoothHci {
public:
    virtual ~IBluetoothHci() = default;
    // Null detaches; returns only after a report in progress has ended. Must
    // not be called from inside a report.
    virtual void setListener(IBluetoothListener* listener) = 0;
    // Starts a search unless one runs; true when one is started or running.
    virtual bool startSearch() = 0;
    // Asks the search to stop and silences its reports; returns at once.
    virtual void stopSearch() = 0;
};

} // namespace torvane
