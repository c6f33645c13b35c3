// One Bluetooth LE connection end to end at the GATT seam: the adapter's RX
// writes feed the simulated adapter and its answers come back as TX
// notifications, while the real LE bus, connection, bridge and OBD library
// work as in the program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine.h"
#include "fakegattclient.h"
#include "memorysettings.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/itroubleshootingservice.h"
#include "recordingsettings.h"
#include "scenario.h"
#include "scriptedconnection.h"
#include "transport/connection.h"
#include "transport/posix/blebus.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;

namespace {

// The simulated adapter's end of the LE link: what the bus writes to RX is
// read here; what the adapter says goes back as notifications of at most
// 20 bytes, as a real LE adapter sends them.
class BleE2eLink : public elmsim::Link {
public:
    explicit BleE2eLink(FakeGattClient& client)
        : m_client(client)
    {
    }
    void received(const std::vector<uint8_t>& value)
    {
        {
            std::lock_guard lock(m_lock);
            m_pending.append(value.begin(), value.end());
        }
        m_signal.notify_all();
    }
    bool read(std::string& bytes, int timeoutMs) override
    {
        std::unique_lock lock(m_lock);
        m_signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_pending.empty(); });
        bytes += m_pending;
        m_pending.clear();
        return true;
    }
    bool write(const std::string& bytes) override
    {
        for (std::size_t at = 0; at < bytes.size(); at += 20)
            m_client.notify(bytes.substr(at, 20));
        return true;
    }

private:
    FakeGattClient& m_client;
    std::mutex m_lock;
    std::condition_variable m_signal;
    std::string m_pending;
};

} // namespace

TEST(BleE2e, ConnectsThroughTheLeBusAndReadsTheEngineSpeed)
{
    auto client = std::make_shared<FakeGattClient>();
    client->negotiatedMtu = 23;
    client->addDevice("00:11:22:33:44:55", {obdLinkCxDeviceDescriptor().service,
                                            {{"0000fff1-0000-1000-8000-00805f9b34fb", true, false},
                                             {"0000fff2-0000-1000-8000-00805f9b34fb", false, true}}});
    elmsim::Engine engine(elmsim::Scenario::load("petrol_can"));
    BleE2eLink link(*client);
    client->setResponder([&link](const std::vector<uint8_t>& value) { link.received(value); });
    std::atomic<bool> stop{false};
    std::thread adapter([&] { engine.serve(link, stop); });

    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<MemorySettings>());
    auto service = obd::ConnectionServiceBuilder::create(facade);
    auto console = obd::TroubleshootingServiceBuilder::create(facade, service);
    auto bus = std::make_shared<BleBus>(
        nullptr, std::make_shared<BleShortDeviceDescriptor>(obdLinkCxDeviceDescriptor()), "00:11:22:33:44:55", client);
    auto observer = std::make_shared<RecordingObserver>();
    {
        Connection connection(bus, observer, facade->connectionManager());
        ASSERT_EQ(connection.open(obd::DLP_AUTOMATIC), nullptr);
        EXPECT_EQ(observer->calls(),
                  (std::vector<std::string>{"phase 1", "phase 2", "phase 3", "phase 4", "connected"}));
        EXPECT_THAT(console->sendMessage("010C", 2000), testing::HasSubstr("410C"));
        connection.close();
    }
    EXPECT_FALSE(client->linkUp());
    EXPECT_THAT(engine.commandLog(), testing::Contains("010C"));
    stop = true;
    adapter.join();
}
