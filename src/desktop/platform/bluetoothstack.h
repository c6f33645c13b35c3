#pragma once

#include "platform/ibluetoothstack.h"

namespace torvane {

// The process-wide Bluetooth stack on BlueZ. Linux has no socket layer to
// start, so initialize succeeds; it logs whether an adapter is up. Classic
// adapters get an RFCOMM bus, the LE families (by name) their LE bus;
// discovery goes through BlueZ on the system D-Bus.
class BluetoothStack : public IBluetoothStack {
public:
    // Made on first use (thread-safe), destroyed at exit.
    static IBluetoothStack* instance();

    bool initialize() override;
    void shutdown() override;
    std::shared_ptr<IBluetoothHci> hci() override;
    std::shared_ptr<IMessageBus> createBus(std::string name, std::string address, int port) override;
    bool needsEventPolling(const std::shared_ptr<IMessageBus>& bus) override;

    // True when the kernel knows a Bluetooth adapter that is up.
    static bool radioPresent();

    // Test switch: initialize reports failure while set.
    static void setFailInitializeForTesting(bool fail);
    // Test counter: how often shutdown was called.
    static int shutdownCountForTesting();
};

} // namespace torvane
