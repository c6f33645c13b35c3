/*
 * Drives a real ObdProxy against a scripted FakeDevice and checks the ECU discovery, the plain
 * exchanges, the battery voltage and the locking between threads. A test scripts answers by
 * request bytes, calls detectEcus() and then reads the ECU list, the requests and timeouts the
 * device recorded, and the captured log. Discovery probes with 01 00, falls back to 22 F8 02 when
 * that brings no ECU, and lets the ECUs it found walk their PIDs through the same device. The
 * answers therefore have to be scripted before discovery starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "ecutesting.h"
#include "fakedevice.h"
#include "logcapture.h"
#include "obd/powertrain/fueltrim.h"
#include "obd/scheduling/obdproxy.h"

using namespace obd;
using namespace obd::test;

namespace {

using Bytes = std::vector<uint8_t>;

struct ProxyWithDevice {
    ProxyWithDevice()
    {
        // The cast gives a null pointer if the builder makes another type, and the next line would
        // then dereference it.
        proxy = std::dynamic_pointer_cast<ObdProxy>(ObdProxyBuilder::createObdProxy());
        proxy->setDevice(device);
    }
    // ClearingTheEcusLetsTheProxyGo relies on this: once the ECUs are gone, no owner of the proxy
    // may be left but this fixture.
    ~ProxyWithDevice() { proxy->clearEcus(); }

    // Lets an ECU pass the service 01 walk with the given PIDs.
    void answerWalk(EcuId id, std::initializer_list<int> pids)
    {
        // The map is kept between calls and scripted again as a whole, so a second call adds an
        // ECU to the same 01 00 answer instead of replacing the first one.
        walk[id] = Pids(0x00, pids);
        device->script({0x01, 0x00}, walk);
    }

    std::vector<EcuId> ids()
    {
        std::vector<EcuId> out;
        for (const auto& ecu : proxy->ecus()) {
            out.push_back(ecu->id());
        }
        return out;
    }

    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::shared_ptr<ObdProxy> proxy;
    // Answers to 01 00 by ECU id. A test that wants a different set of ECUs has to clear it first.
    FakeDevice::Responses walk;
};

} // namespace

TEST(ObdProxy, DiscoveryListsEveryAnsweringEcuInIdOrderAndSetsThemUp)
{
    ProxyWithDevice f;
    LogCapture log;
    f.device->setTransportProtocol(TP_CAN_29BIT, "ISO 15765-4 (CAN 29/500)");
    f.answerWalk(0x7E9, {0x0C});
    // The higher id was added first, so the names ECU#1 and ECU#2 below show that the numbering
    // follows the ids and not the order of scripting.
    f.answerWalk(0x7E8, {0x0D});

    ASSERT_TRUE(f.proxy->detectEcus());

    EXPECT_EQ(f.ids(), (std::vector<EcuId>{0x7E8, 0x7E9}));
    EXPECT_EQ(f.proxy->firstEcu()->id(), 0x7E8u);
    EXPECT_EQ(f.proxy->ecu(0x7E9)->name(), "ECU#2");
    EXPECT_EQ(f.proxy->ecu(0x7E8)->name(), "ECU#1");
    EXPECT_EQ(f.proxy->ecu(0x7E8)->description(), "Control Module 0x7E8");
    EXPECT_TRUE(f.proxy->ecu(0x7E9)->isSupported(OBD_MODE_CURRENT_DATA, 0x0C, 0));
    EXPECT_EQ(f.proxy->ecu(0x7E8)->transportProtocol(), TP_CAN_29BIT);
    EXPECT_EQ(f.proxy->ecu(0x7E8)->transportProtocolDescription(), "ISO 15765-4 (CAN 29/500)");
    EXPECT_EQ(f.proxy->ecu(0x7E8)->diagnosticProtocol(), DP_OBD);
    EXPECT_EQ(f.proxy->ecu(0x7EA), nullptr);
    EXPECT_EQ(f.device->timeouts().front(), 5000u);
    EXPECT_EQ(log.count("Try to detect EDS ECUs"), 1);
}

TEST(ObdProxy, NegativeAnswerCountsAsAnEcu)
{
    ProxyWithDevice f;
    // 7E9 refuses service 01 with the negative response 7F 01 12. It has answered the probe all
    // the same, which is enough to be listed.
    f.device->script({0x01, 0x00}, {{0x7E8, Pids(0x00, {0x0C})}, {0x7E9, {0x7F, 0x01, 0x12}}});
    ASSERT_TRUE(f.proxy->detectEcus());
    EXPECT_EQ(f.ids(), (std::vector<EcuId>{0x7E8, 0x7E9}));
}

TEST(ObdProxy, FirstEcuDecidesTheDiscovery)
{
    ProxyWithDevice f;
    // Both answer the probe, then the bus goes quiet: the first ECU's walk
    // fails, the discovery with it, and the second ECU is not asked at all.
    f.answerWalk(0x7E8, {0x0C});
    f.answerWalk(0x7E9, {0x0C});
    std::atomic<int> exchanges{0};
    f.device->setOnExecute([&](const Bytes&) {
        // fetch_add() returns the count before adding, so 1 means the second exchange: the probe
        // has been answered and the walk of 7E8 is about to run into the time-out.
        if (exchanges.fetch_add(1) == 1) {
            f.device->script({0x01, 0x00}, {}, TR_TIMEOUT);
        }
    });
    EXPECT_FALSE(f.proxy->detectEcus());
    // The ECUs found by the probe stay listed although the discovery failed, whereas a failed
    // probe leaves the list empty.
    EXPECT_EQ(f.ids(), (std::vector<EcuId>{0x7E8, 0x7E9}));
    EXPECT_EQ(exchanges.load(), 2);
}

TEST(ObdProxy, DiscoveryFailuresAreLoggedAndRefused)
{
    struct Row {
        const char* what;
        TransactionResult result;
        FakeDevice::Responses responses;
        // Expected level 3 messages in order: the first belongs to the 01 00 probe, the second to
        // the 22 F8 02 probe. The second probe is not scripted in any row, so it ends with status
        // 1 each time.
        std::vector<std::string> fatal;
    };
    const Row rows[] = {
        {"time-out",
         TR_TIMEOUT,
         {},
         {"Failed to detect ECUs, invalid status 1", "Failed to detect ECUs, invalid status 1"}},
        {"failure",
         TR_FAILURE,
         {},
         {"Failed to detect ECUs, invalid status 2", "Failed to detect ECUs, invalid status 1"}},
        {"no answer",
         TR_SUCCESS,
         {},
         {"Failed to detect ECUs, empty response", "Failed to detect ECUs, invalid status 1"}},
    };
    for (const Row& row : rows) {
        ProxyWithDevice f;
        LogCapture log;
        f.device->script({0x01, 0x00}, row.responses, row.result);
        EXPECT_FALSE(f.proxy->detectEcus()) << row.what;
        EXPECT_TRUE(f.proxy->ecus().empty()) << row.what;
        EXPECT_EQ(log.texts(3), row.fatal) << row.what;
        EXPECT_EQ(log.count("Try to detect UDS ECUs"), 1) << row.what;
        EXPECT_EQ(f.device->requests(), (std::vector<Bytes>{{0x01, 0x00}, {0x22, 0xF8, 0x02}})) << row.what;
        EXPECT_EQ(f.device->timeouts(), (std::vector<unsigned>{5000, 5000})) << row.what;
    }
}

TEST(ObdProxy, EcusAnsweringOnlyTheUdsProbeAreNotTakenOn)
{
    ProxyWithDevice f;
    // 01 00 is left unscripted, so the discovery goes on to the second probe. 62 is the positive
    // answer to service 22 (0x22 + 0x40), and still no ECU is added.
    f.device->script({0x22, 0xF8, 0x02}, {{0x7E8, {0x62, 0xF8, 0x02, 0x01}}});
    EXPECT_FALSE(f.proxy->detectEcus());
    EXPECT_TRUE(f.proxy->ecus().empty());
}

TEST(ObdProxy, DeviceDisabledAfterTheProbeFailsTheDiscovery)
{
    ProxyWithDevice f;
    LogCapture log;
    f.answerWalk(0x7E8, {0x0C});
    // The device goes off during the first exchange, so the probe is already on its way when the
    // proxy finds the device disabled.
    f.device->setOnExecute([&f](const Bytes&) { f.device->setEnabled(false); });
    EXPECT_FALSE(f.proxy->detectEcus());
    EXPECT_EQ(log.count("Failed to detect ECUs, device not enabled"), 1);
    EXPECT_TRUE(f.proxy->ecus().empty());
}

TEST(ObdProxy, DiscoveryClearsTheEarlierEcusAndTheFuelTrimLayout)
{
    ProxyWithDevice f;
    f.answerWalk(0x7E8, {0x0C});
    ASSERT_TRUE(f.proxy->detectEcus());
    // Held weakly, so that the test itself does not keep the first ECU alive past the second
    // discovery.
    const std::weak_ptr<IEcu> earlier = f.proxy->firstEcu();
    // This is a static setting and not part of the proxy, so it would outlive the first set of
    // ECUs if the next discovery did not reset it.
    FuelTrim::setByteBInUse(true);

    // Without this, 7E8 would answer the second probe as well and be listed again.
    f.walk.clear();
    f.answerWalk(0x7E9, {0x0C});
    ASSERT_TRUE(f.proxy->detectEcus());
    EXPECT_EQ(f.ids(), (std::vector<EcuId>{0x7E9}));
    EXPECT_TRUE(earlier.expired());
    EXPECT_FALSE(FuelTrim::isByteBInUse());
}

TEST(ObdProxy, ThrowingProbeFailsTheDiscoveryWithoutEscaping)
{
    ProxyWithDevice f;
    f.device->setOnExecute([](const Bytes&) { throw std::bad_alloc(); });
    EXPECT_NO_THROW(EXPECT_FALSE(f.proxy->detectEcus()));
}

TEST(ObdProxy, WithoutAnEnabledDeviceNothingReachesTheAdapter)
{
    ProxyWithDevice f;
    LogCapture log;
    // Two ways of having no usable device: first none is set, then one is set but disabled.
    for (bool remove : {true, false}) {
        if (remove) {
            f.proxy->setDevice(nullptr);
        } else {
            f.proxy->setDevice(f.device);
            f.device->setEnabled(false);
        }
        std::map<unsigned, Bytes> responses;
        std::string reply;
        EXPECT_EQ(f.proxy->execute(Bytes{0x01, 0x00}, responses, 100), TR_FAILURE);
        EXPECT_EQ(f.proxy->execute("ATRV", reply, 100), TR_FAILURE);
        EXPECT_EQ(f.proxy->batteryVoltage(), 0.0f);
        EXPECT_FALSE(f.proxy->isEnabled());
        EXPECT_FALSE(f.proxy->detectEcus());
    }
    // The device is attached but disabled in the second round, and even then no call may reach it,
    // discovery included.
    EXPECT_TRUE(f.device->calls().empty());
    // A voltage that was never asked for is not logged as an error, unlike a failed reading from
    // an enabled device.
    EXPECT_EQ(log.count("Failed to get battery voltage"), 0);
}

TEST(ObdProxy, BatteryVoltageFromTheAdapter)
{
    struct Row {
        bool ok;
        float volts;
        float expected;
        int errors;
    };
    // A good reading, a failed one and a successful one of 0 volts. The last is logged as an error
    // too, so a reading of zero is treated like a failure.
    for (const Row& row : {Row{true, 12.6f, 12.6f, 0}, Row{false, 0.0f, 0.0f, 1}, Row{true, 0.0f, 0.0f, 1}}) {
        ProxyWithDevice f;
        LogCapture log;
        f.device->setBatteryVoltage(row.ok, row.volts);
        EXPECT_FLOAT_EQ(f.proxy->batteryVoltage(), row.expected);
        EXPECT_EQ(log.count("Failed to get battery voltage"), row.errors);
    }
}

TEST(ObdProxy, ExchangesRunOneAtATime)
{
    ProxyWithDevice f;
    std::atomic<int> inFlight{0};
    std::atomic<int> overlaps{0};
    f.device->setOnExecute([&](const Bytes&) {
        // The counter goes up on entry and down on exit, so anything but 0 before the increment
        // means that another exchange is still inside the device.
        if (inFlight.fetch_add(1) != 0) {
            overlaps.fetch_add(1);
        }
        // Giving up the processor in mid-exchange invites the other threads in, so a missing lock
        // is more likely to show.
        std::this_thread::yield();
        inFlight.fetch_sub(1);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&f] {
            for (int i = 0; i < 200; ++i) {
                std::map<unsigned, Bytes> responses;
                f.proxy->execute(Bytes{0x01, 0x0C}, responses, 10);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(overlaps.load(), 0);
    // Four threads with 200 calls each make 800: calls that meet a running exchange have to wait
    // and are not dropped.
    EXPECT_EQ(f.device->requests().size(), 800u);
}

TEST(ObdProxy, RemovingTheDeviceWaitsForTheExchangeInFlight)
{
    ProxyWithDevice f;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    f.device->setOnExecute([&](const Bytes&) {
        // A promise can be set only once and throws the second time, so this test must send a
        // single request through the device.
        entered.set_value();
        released.wait();
    });
    std::thread exchange([&f] {
        std::map<unsigned, Bytes> responses;
        f.proxy->execute(Bytes{0x01, 0x0C}, responses, 10);
    });
    entered.get_future().wait();
    auto removed = std::async(std::launch::async, [&f] { f.proxy->setDevice(nullptr); });
    // Still not finished after 20 ms, so setDevice() is held up by the running exchange.
    EXPECT_EQ(removed.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // This has to come before the two waits below: setDevice() waits for the exchange, and the
    // exchange waits for this promise.
    release.set_value();
    removed.wait();
    exchange.join();
    EXPECT_FALSE(f.proxy->isEnabled());
}

TEST(ObdProxy, ClearingTheEcusLetsTheProxyGo)
{
    std::weak_ptr<IObdProxy> weak;
    {
        ProxyWithDevice f;
        f.answerWalk(0x7E8, {0x0C});
        ASSERT_TRUE(f.proxy->detectEcus());
        // The fixture's destructor clears the ECUs at the end of this block. If something still
        // owned the proxy after that, the weak pointer would not expire.
        weak = f.proxy;
    }
    EXPECT_TRUE(weak.expired());
}

TEST(OidToString, DollarAndTwoUpperCaseDigits)
{
    // 0x00 and 0x0C need the leading zero, 0xA6 and 0xFF show the upper-case letters.
    const std::pair<uint8_t, const char*> rows[] = {{0x00, "$00"}, {0x0C, "$0C"}, {0xA6, "$A6"}, {0xFF, "$FF"}};
    for (const auto& [id, text] : rows) {
        EXPECT_EQ(OidToString(id), text);
    }
}
