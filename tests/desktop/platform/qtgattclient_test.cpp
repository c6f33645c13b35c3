// The GATT client on Qt Bluetooth on a machine without a Bluetooth LE radio:
// nothing hangs, every step fails with a reason, and the backend thread stops
// with the Bluetooth stack.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <new>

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

// Runs work on the client's backend thread, after whatever is queued there.
void onBackend(std::function<void()> work)
{
    auto* target = new QObject;
    target->moveToThread(QtGattClient::backendThreadForTesting());
    QMetaObject::invokeMethod(
        target,
        [target, work = std::move(work)] {
            work();
            delete target;
        },
        Qt::QueuedConnection);
}

TEST(QtGattClient, WorkLeftBehindByATimedOutStepOutlivesItsClient)
{
    QtGattClient::setStepTimeoutForTesting(50ms);
    // The backend is held up, as by a slow call into the Bluetooth stack.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    onBackend([held] { held.wait(); });

    // The client lives in memory of the test's own, so that what is left of
    // it after its end can be spoilt: late work that still reads it fails in
    // every build, not only under a sanitizer.
    void* storage = ::operator new(sizeof(QtGattClient));
    auto* client = new (storage) QtGattClient;
    EXPECT_FALSE(client->writeValue(0, {'A'}, 20ms));
    EXPECT_EQ(client->errorText(), "Operation timed out");
    client->~QtGattClient();
    std::memset(storage, 0xA5, sizeof(QtGattClient));

    // The backend goes on: the write and the client's disconnect, queued
    // while it was held, run now that the client is gone.
    release.set_value();
    std::promise<void> drained;
    onBackend([&drained] { drained.set_value(); });
    EXPECT_EQ(drained.get_future().wait_for(10s), std::future_status::ready);
    ::operator delete(storage);
    QtGattClient::setStepTimeoutForTesting(0ms);
    BluetoothStack::instance()->shutdown();
}

} // namespace
