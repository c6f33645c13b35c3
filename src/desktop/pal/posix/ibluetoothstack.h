#pragma once

namespace torvane {

// The program's one entry to the platform's Bluetooth services.
class IBluetoothStack {
public:
    virtual ~IBluetoothStack() = default;
    // Starts what the platform needs before any Bluetooth or socket use; true
    // when it started.
    virtual bool initialize() = 0;
    // Stops what initialize started.
    virtual void shutdown() = 0;
};

} // namespace torvane
