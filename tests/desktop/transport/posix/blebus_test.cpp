// The Bluetooth LE bus at its GATT seam: a fake client stands for the
// platform's and delivers the adapter's notifications on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fakebridge.h"
#include "fakegattclient.h"
#include "logcapture.h"
#include "scriptedbus.h"
#include "transport/posix/blebus.h"
#include "transport/posix/bluetoothbusfactory.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using obd::test::LogCapture;

namespace {

const std::string kBleAddress = "00:11:22:33:44:55";
// Tx and Rx are meant from the adapter's side: the bus subscribes to Tx for incoming data and
// writes its commands to Rx.
const std::string kKiwiTx = "cacc07ff-ffff-4c48-8fae-a9ef71b75e26";
const std::string kKiwiRx = "1cce1ea8-bd34-4813-a00a-c76e028fadcb";
const std::string kCxTx = "0000fff1-0000-1000-8000-00805f9b34fb";
const std::string kCxRx = "0000fff2-0000-1000-8000-00805f9b34fb";

// The bus takes a long or a short descriptor and the other pointer stays null; this maker fills
// the long one, makeCxBus() the short one.
std::unique_ptr<BleBus> makeKiwiBus(const std::shared_ptr<FakeGattClient>& client,
                                    const std::string& address = kBleAddress)
{
    return std::make_unique<BleBus>(std::make_shared<BleLongDeviceDescriptor>(kiwiDeviceDescriptor()), nullptr, address,
                                    client);
}

std::unique_ptr<BleBus> makeCxBus(const std::shared_ptr<FakeGattClient>& client)
{
    return std::make_unique<BleBus>(nullptr, std::make_shared<BleShortDeviceDescriptor>(obdLinkCxDeviceDescriptor()),
                                    kBleAddress, client);
}

// The first characteristic can both notify and be written but has a foreign id. Choosing by
// properties alone would pick it; the right indices are 1 for writing and 2 for notifications.
FakeGattDevice bleKiwiDevice()
{
    return {kiwiDeviceDescriptor().service,
            {{"00002a00-0000-1000-8000-00805f9b34fb", true, true}, {kKiwiRx, false, true}, {kKiwiTx, true, false}}};
}

std::string bleText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A bridge that must not be written after its owner closed the bus.
class BleGuardedBridge : public FakeBridge {
public:
    // Atomic because the test thread sets it while the client's delivery thread reads it in
    // write().
    std::atomic<bool> closed{false};
    std::atomic<int> lateWrites{0};
    std::atomic<int> deliveries{0};
    void write(const std::vector<uint8_t>& bytes) override
    {
        if (closed)
            ++lateWrites;
        ++deliveries;
        (void)bytes;
    }
};

} // namespace

TEST(BleBusSetup, ChoosesTheCharacteristicsByIdAndProperties)
{
    struct Case {
        const char* what;
        bool kiwi;
        std::vector<FakeGattCharacteristic> characteristics;
        int result;
        int rx; // index written to
        int tx; // index subscribed
        std::vector<std::string> errors;
    };
    // The flags after an id mean notify, write and, where given, a configuration descriptor. Ids
    // match regardless of case, but the properties must fit too. In the last case index 0 has the
    // right id but no descriptor, so an error is logged and the search goes on to index 2; the bus
    // still opens.
    const std::vector<Case> cases = {
        {"kiwi", true, {{kKiwiTx, true, false}, {kKiwiRx, false, true}}, BUS_OPEN_OK, 1, 0, {}},
        {"kiwi in upper case",
         true,
         {{"CACC07FF-FFFF-4C48-8FAE-A9EF71B75E26", true, false}, {"1CCE1EA8-BD34-4813-A00A-C76E028FADCB", false, true}},
         BUS_OPEN_OK,
         1,
         0,
         {}},
        {"cx", false, {{kCxRx, false, true}, {kCxTx, true, false}}, BUS_OPEN_OK, 0, 1, {}},
        {"the TX id without notify is not TX",
         true,
         {{kKiwiTx, false, true}, {kKiwiRx, false, true}},
         BUS_OPEN_FAILED,
         -1,
         -1,
         {"Failed to setup characteristic"}},
        {"only RX", false, {{kCxRx, false, true}}, BUS_OPEN_FAILED, -1, -1, {"Failed to setup characteristic"}},
        {"kiwi ids do not fit the cx",
         false,
         {{kKiwiTx, true, false}, {kKiwiRx, false, true}},
         BUS_OPEN_FAILED,
         -1,
         -1,
         {"Failed to setup characteristic"}},
        {"no configuration descriptor: the next one",
         true,
         {{kKiwiTx, true, false, false}, {kKiwiRx, false, true}, {kKiwiTx, true, false}},
         BUS_OPEN_OK,
         1,
         2,
         {"Failed to get configuration descriptor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto client = std::make_shared<FakeGattClient>();
        client->addDevice(kBleAddress, {c.kiwi ? kiwiDeviceDescriptor().service : obdLinkCxDeviceDescriptor().service,
                                        c.characteristics});
        auto bus = c.kiwi ? makeKiwiBus(client) : makeCxBus(client);
        FakeBridge bridge;
        CountingObserver observer;
        // An ASSERT, because the checks below depend on whether the bus is open.
        ASSERT_EQ(bus->open(&bridge, &observer), c.result);
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), c.errors);
        EXPECT_EQ(log.count("connect"), 1);
        if (c.result == BUS_OPEN_OK) {
            EXPECT_TRUE(client->linkUp());
            EXPECT_EQ(client->enabledCharacteristic(), c.tx);
            bridge.queue("ATZ\r");
            // This only tells that the bus has taken the command from the bridge. The writes are
            // looked at after close(), when the sending has ended.
            ASSERT_TRUE(bridge.waitUntilTaken(5s));
            bus->close();
            ASSERT_EQ(client->writes().size(), 1u);
            EXPECT_EQ(client->writes()[0].first, c.rx);
        } else {
            // Everything taken was given back.
            EXPECT_FALSE(client->linkUp());
            EXPECT_EQ(client->enabledCharacteristic(), -1);
        }
        EXPECT_FALSE(client->linkUp());
        // Neither a failed open nor an ordinary close counts as a lost connection.
        EXPECT_EQ(observer.losses(), 0);
    }
}

TEST(BleBusSetup, FailedStepsGiveOneWithTheirLine)
{
    struct Case {
        const char* what;
        std::string address;
        std::string service;
        bool refuse;
        std::string error;
        std::string lastError;
    };
    // Each case breaks a later step of opening: finding the device, finding the service, enabling
    // notifications. The log line names the step, while lastError() keeps only the cause; the
    // third case shows both joined by a colon.
    const std::vector<Case> cases = {
        {"absent address", "66:55:44:33:22:11", kiwiDeviceDescriptor().service, false, "Failed to get device handle",
         "Device not found"},
        {"no such service", kBleAddress, obdLinkCxDeviceDescriptor().service, false, "Failed to get service buffer",
         "Service not found"},
        {"subscription refused", kBleAddress, kiwiDeviceDescriptor().service, true,
         "Failed to set descriptor value: Descriptor write refused", "Descriptor write refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto client = std::make_shared<FakeGattClient>();
        client->refuseConfiguration = c.refuse;
        FakeGattDevice device = bleKiwiDevice();
        device.service = c.service;
        client->addDevice(kBleAddress, device);
        auto bus = makeKiwiBus(client, c.address);
        FakeBridge bridge;
        CountingObserver observer;
        EXPECT_EQ(bus->open(&bridge, &observer), BUS_OPEN_FAILED);
        ASSERT_FALSE(log.texts(vantrel::LOG_LEVEL_ERROR).empty());
        // Only the first error is compared, so further lines from the clean-up do not matter.
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR)[0], c.error);
        EXPECT_EQ(bus->lastError(), c.lastError);
        EXPECT_FALSE(client->linkUp());
        EXPECT_TRUE(bus->needsAdapterReset());
    }
}

TEST(BleBusSetup, ConnectsToTheChosenAddressOnly)
{
    auto client = std::make_shared<FakeGattClient>();
    client->addDevice("AA:AA:AA:AA:AA:AA", bleKiwiDevice()); // a neighbour's adapter of the same family
    client->addDevice(kBleAddress, bleKiwiDevice());
    auto bus = makeKiwiBus(client);
    FakeBridge bridge;
    CountingObserver observer;
    ASSERT_EQ(bus->open(&bridge, &observer), BUS_OPEN_OK);
    bus->close();
    // The full list of connections is compared, so even a brief attempt at the other address would
    // fail the test.
    EXPECT_EQ(client->connectedAddresses(), std::vector<std::string>{kBleAddress});
}

TEST(BleBusSetup, WithoutLeSupportNoBusIsMade)
{
    auto client = std::make_shared<FakeGattClient>();
    client->supported = false;
    // The constructor itself throws, so no half-made bus exists. The second attempt below covers
    // the short descriptor and the text of the exception.
    EXPECT_THROW(makeKiwiBus(client), std::runtime_error);
    try {
        makeCxBus(client);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BLE APIs not available");
    }
    LogCapture log;
    // Stands in for the factory's own way of making a bus, so that the BleBus it creates uses the
    // fake client.
    auto maker = [client](std::shared_ptr<BleLongDeviceDescriptor> l, std::shared_ptr<BleShortDeviceDescriptor> s,
                          const std::string& address) -> std::shared_ptr<IMessageBus> {
        return std::make_shared<BleBus>(std::move(l), std::move(s), address, client);
    };
    // The factory turns the exception into a null pointer and one error line; callers have to
    // check the pointer.
    EXPECT_FALSE(createBluetoothBus("Kiwi 3", kBleAddress, 1, maker));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Failed to create BleBus: BLE APIs not available"});
}

TEST(BleBusTraffic, NotificationsReachTheBridgeWhileOpenOnly)
{
    auto client = std::make_shared<FakeGattClient>();
    client->addDevice(kBleAddress, bleKiwiDevice());
    auto bus = makeKiwiBus(client);
    FakeBridge bridge;
    CountingObserver observer;
    client->notify("early");
    // Without this wait the early value might still be under way when the bus opens, and would
    // then reach the bridge.
    ASSERT_TRUE(client->waitDelivered(5s));
    ASSERT_EQ(bus->open(&bridge, &observer), BUS_OPEN_OK);
    client->notify("ELM327");
    client->notify(std::vector<uint8_t>{});
    client->notify(" v1.5\r>");
    // Delivery runs on the client's thread, so closing at once could cut off the last value.
    ASSERT_TRUE(client->waitDelivered(5s));
    bus->close();
    client->notify("late");
    ASSERT_TRUE(client->waitDelivered(5s));
    EXPECT_EQ(bridge.chunks().size(), 2u); // the empty value is not handed on
    EXPECT_EQ(bridge.received(), "ELM327 v1.5\r>");

    // Opened again, the bus works as before.
    ASSERT_EQ(bus->open(&bridge, &observer), BUS_OPEN_OK);
    client->notify("OK");
    ASSERT_TRUE(client->waitDelivered(5s));
    bus->close();
    EXPECT_EQ(bridge.received(), "ELM327 v1.5\r>OK");
    EXPECT_EQ(observer.losses(), 0);
}

TEST(BleBusTraffic, LongMessagesGoOutInChunksOfThePayload)
{
    struct Case {
        int mtu;
        std::vector<std::size_t> sizes;
    };
    // A write carries the MTU less 3 bytes of ATT header: 23 leaves 20, so 50 bytes go out as 20,
    // 20 and 10. An MTU of 0 is handled like 23, and 185 leaves 182, enough for one piece.
    for (const Case& c : {Case{23, {20, 20, 10}}, Case{0, {20, 20, 10}}, Case{185, {50}}}) {
        SCOPED_TRACE(c.mtu);
        auto client = std::make_shared<FakeGattClient>();
        client->negotiatedMtu = c.mtu;
        client->addDevice(kBleAddress, bleKiwiDevice());
        auto bus = makeKiwiBus(client);
        FakeBridge bridge;
        CountingObserver observer;
        ASSERT_EQ(bus->open(&bridge, &observer), BUS_OPEN_OK);
        std::string message;
        // Running letters make the order visible: pieces of 20 start with A, U and O, so swapped
        // pieces would change the joined text.
        for (int i = 0; i < 50; ++i)
            message += static_cast<char>('A' + i % 26);
        bridge.queue(message);
        ASSERT_TRUE(bridge.waitUntilTaken(5s));
        bus->close();
        std::string sent;
        std::vector<std::size_t> sizes;
        for (const auto& [characteristic, value] : client->writes()) {
            EXPECT_EQ(characteristic, 1);
            sizes.push_back(value.size());
            sent += bleText(value);
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(sent, message);
    }
}

TEST(BleBusTraffic, AFailedWriteIsOneLoss)
{
    LogCapture log;
    auto client = std::make_shared<FakeGattClient>();
    client->negotiatedMtu = 23;
    // Writes count from 0 here: the first one succeeds and every later one is refused.
    client->failWritesFrom(1);
    client->addDevice(kBleAddress, bleKiwiDevice());
    auto bus = makeKiwiBus(client);
    std::size_t written = 0;
    FakeBridge bridge;
    CountingObserver observer;
    ASSERT_EQ(bus->open(&bridge, &observer), BUS_OPEN_OK);
    // Of the 50 bytes the first 20 get through before the second piece fails, and written reports
    // just those 20 despite the error.
    EXPECT_EQ(bus->write(std::vector<uint8_t>(50, 'x'), written), BUS_WRITE_ERROR);
    EXPECT_EQ(written, 20u);
    // This second failure comes from the bus sending on its own. Two failed writes are logged in
    // total, but the observer hears of one loss.
    bridge.queue("ATI\r");
    ASSERT_TRUE(observer.waitForLosses(1, 5s));
    bus->close();
    EXPECT_EQ(observer.losses(), 1);
    EXPECT_EQ(log.count("Failed to write: Write refused"), 2);
    EXPECT_EQ(bus->lastError(), "Write refused");
}

TEST(BleBusTraffic, NotificationsRacingCloseNeverReachAClosedBridge)
{
    auto client = std::make_shared<FakeGattClient>();
    client->addDevice(kBleAddress, bleKiwiDevice());
    auto bus = makeKiwiBus(client);
    CountingObserver observer;
    std::atomic<bool> stop{false};
    std::thread adapter([&] {
        while (!stop) {
            client->notify("41 0C 1A F8\r");
            // Waiting after each value keeps the queue from growing without end while the main
            // thread opens and closes.
            client->waitDelivered(1s);
        }
    });
    int delivered = 0;
    for (int round = 0; round < 50; ++round) {
        // Each round has its own bridge, which is destroyed at the end of the round. The bus must
        // therefore have let go of it when close() returns.
        BleGuardedBridge bridge;
        bridge.readWait = 5ms; // the writer notices the stop sooner
        ASSERT_EQ(bus->open(&bridge, &observer), BUS_OPEN_OK);
        // Even rounds close only after a first delivery, odd rounds close at once, so that close()
        // meets the notifications at different moments.
        while (bridge.deliveries == 0 && round % 2 == 0)
            std::this_thread::yield();
        bus->close();
        // Set only after close() has returned, so any write counted as late broke the promise that
        // the bridge is left alone from then on.
        bridge.closed = true;
        // Gives a value still under way the time to arrive, so that a late write shows before the
        // bridge is gone.
        client->waitDelivered(1s);
        EXPECT_EQ(bridge.lateWrites, 0);
        delivered += bridge.deliveries;
    }
    stop = true;
    adapter.join();
    // Makes sure that the race really took place; without deliveries the check for late writes
    // would prove nothing.
    EXPECT_GT(delivered, 0);
}
