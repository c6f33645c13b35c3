// The GATT client on Qt Bluetooth on a machine without a Bluetooth LE radio:
// nothing hangs, every step fails with a reason, and the backend thread stops
// with the Bluetooth stack.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "logcapture.h"
#include "platform/bluetoothstack.h"
#include "platform/qtgattclient.h"
#include "transport/posix/blebus.h"

using namespace torvane;
using namespace std::chrono_literals;

namespace {

TEST(QtGattClient, WithoutARadioStepsFailAndTheBackendStops)
{
    QtGattClient client;
    if (client.available())
        GTEST_SKIP() << "this machine has Bluetooth LE";
    EXPECT_THROW(BleBus(std::make_shared<BleLongDeviceDescriptor>(kiwiDeviceDescriptor()), nullptr, "00:11:22:33:44:55",
                        std::make_shared<QtGattClient>()),
                 std::runtime_error);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connectDevice("00:11:22:33:44:55", 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_EQ(client.errorText(), "BLE APIs not available");
    std::vector<GattCharacteristic> characteristics;
    EXPECT_FALSE(client.findService(kiwiDeviceDescriptor().service, characteristics));
    EXPECT_EQ(client.errorText(), "Not connected");
    EXPECT_FALSE(client.writeValue(0, {'A'}, 1s));
    EXPECT_TRUE(client.disconnectDevice());
    EXPECT_EQ(client.mtu(), 0);

    BluetoothStack::instance()->shutdown();
    // A client used after the stop starts the thread again.
    EXPECT_FALSE(client.writeValue(0, {'A'}, 1s));
    EXPECT_EQ(client.errorText(), "Not connected");
    BluetoothStack::instance()->shutdown();
}

} // namespace
