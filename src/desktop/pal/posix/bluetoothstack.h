#pragma once

#include "pal/posix/ibluetoothstack.h"

namespace torvane {

// The process-wide Bluetooth stack. Linux has no socket layer to start, so
// initialize succeeds and shutdown has nothing to stop. Discovery and the
// Bluetooth buses come with the Bluetooth transport.
class BluetoothStack : public IBluetoothStack {
public:
    // Made on first use (thread-safe), destroyed at exit.
    static IBluetoothStack* instance();

    bool initialize() override;
    void shutdown() override;

    // Test switch: initialize reports failure while set.
    static void setFailInitializeForTesting(bool fail);
    // Test counter: how often shutdown was called.
    static int shutdownCountForTesting();
};

} // namespace torvane
