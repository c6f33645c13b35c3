#include <QCoreApplication>
#include <QMetaType>
#include <QThreadPool>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recordingsettings.h"
#include "scriptedconnection.h"
#include "services/connectivitymanager.h"
#include "transport/connectionoptions.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using Events = std::vector<std::string>;

namespace {

// Records the manager's signals as they are emitted, on whatever thread.
class SignalLog {
public:
    explicit SignalLog(ConnectivityManager* manager)
    {
        QObject::connect(
            manager, &ConnectivityManager::connectionPhaseChanged, manager,
            [this](obd::ConnectionPhase phase) { add("phase " + std::to_string(phase)); }, Qt::DirectConnection);
        QObject::connect(
            manager, &ConnectivityManager::connected, manager, [this] { add("connected"); }, Qt::DirectConnection);
        QObject::connect(
            manager, &ConnectivityManager::disconnected, manager, [this] { add("disconnected"); },
            Qt::DirectConnection);
    }
    void add(const std::string& event)
    {
        std::lock_guard lock(m_lock);
        m_events.push_back(event);
    }
    Events events() const
    {
        std::lock_guard lock(m_lock);
        return m_events;
    }

private:
    mutable std::mutex m_lock;
    Events m_events;
};

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

bool isA(const std::shared_ptr<ConnectionFailure>& failure, const std::type_info& type)
{
    return failure && typeid(*failure) == type;
}

// Records every write and lets a test look at the manager while the
// options are written.
class WatchedSettings : public RecordingSettings {
public:
    bool setInt(const std::string& key, int value) override
    {
        if (onWrite)
            onWrite();
        return RecordingSettings::setInt(key, value);
    }
    std::function<void()> onWrite;
};

class ConnectivityManagerTest : public testing::Test {
protected:
    ConnectivityManagerTest()
    {
        settings = std::make_shared<WatchedSettings>();
        options = std::make_shared<ConnectionOptions>(settings);
        options->setBus(2);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", 35000));
        library = std::make_shared<ScriptedConnectionManager>();
        manager = std::make_shared<ConnectivityManager>(options, library, [this](const ConnectionSettings& s) {
            std::lock_guard lock(m_lock);
            if (onCreate)
                onCreate();
            if (s.bus != 2 && s.bus != 0)
                return ConnectivityManager::createBus(s);
            buses.push_back(std::make_shared<ScriptedMessageBus>());
            if (scriptBus)
                scriptBus(*buses.back());
            return std::shared_ptr<IMessageBus>(buses.back());
        });
        emitted = std::make_unique<SignalLog>(manager.get());
    }
    ~ConnectivityManagerTest() override
    {
        manager->disconnect();
        QThreadPool::globalInstance()->waitForDone(5000);
    }
    std::shared_ptr<ScriptedMessageBus> bus(std::size_t index)
    {
        std::lock_guard lock(m_lock);
        return index < buses.size() ? buses[index] : nullptr;
    }

    LogCapture log;
    std::shared_ptr<WatchedSettings> settings;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<ScriptedConnectionManager> library;
    std::shared_ptr<ConnectivityManager> manager;
    std::unique_ptr<SignalLog> emitted;
    std::mutex m_lock;
    std::vector<std::shared_ptr<ScriptedMessageBus>> buses;
    std::function<void(ScriptedMessageBus&)> scriptBus;
    std::function<void()> onCreate;
};

} // namespace

// A page that ends a read of the new car while the connection's options are
// being written (a slow disk) asks the manager whether the link is up: it is,
// from the moment the library connected.
TEST_F(ConnectivityManagerTest, CountsAsConnectedWhileItSavesTheOptions)
{
    std::atomic<int> writes{0};
    std::atomic<int> writesWhileDisconnected{0};
    settings->onWrite = [&] {
        ++writes;
        if (!manager->isConnected())
            ++writesWhileDisconnected;
    };
    EXPECT_EQ(connectTask(manager), nullptr);
    EXPECT_GT(writes.load(), 0);
    EXPECT_EQ(writesWhileDisconnected.load(), 0);
}

TEST_F(ConnectivityManagerTest, ConnectsDisconnectsAndRegistersThePhaseType)
{
    EXPECT_TRUE(QMetaType::fromName("obd::ConnectionPhase").isValid());
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(connectTask(manager), nullptr);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(emitted->events(), (Events{"phase 1", "phase 2", "phase 3", "phase 4", "connected"}));
    EXPECT_EQ(log.count("ConnectivityManager::connect"), 1);
    EXPECT_EQ(log.count("Connection failure: no"), 1);

    // A second connect while one is held: refused, the held one untouched.
    EXPECT_TRUE(isA(manager->connect(), typeid(ConditionFailure)));
    EXPECT_EQ(buses.size(), 1u);
    EXPECT_TRUE(manager->isConnected());

    disconnectTask(manager);
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(emitted->events().back(), "disconnected");
    EXPECT_EQ(library->closes(), 1);
    EXPECT_EQ(bus(0)->closes(), 1);
    EXPECT_EQ(manager->connectionSettings().bus, -1);
    EXPECT_EQ(log.count("ConnectivityManager::disconnect"), 1);

    // Connect again after the close.
    EXPECT_EQ(manager->connect(), nullptr);
    EXPECT_TRUE(manager->isConnected());
}

TEST_F(ConnectivityManagerTest, OptionsAreSavedBeforeConnected)
{
    std::vector<std::string> writesAtConnected;
    QObject::connect(
        manager.get(), &ConnectivityManager::connected, manager.get(), [&] { writesAtConnected = settings->writes(); },
        Qt::DirectConnection);
    options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:11", 1));
    ASSERT_EQ(manager->connect(), nullptr);
    EXPECT_THAT(writesAtConnected, testing::Contains("connection/tcp/port=35000"));
    EXPECT_EQ(writesAtConnected.back(), "connection/tcp/port=35000");
}

// Only a Bluetooth connection adds its adapter to the remembered list: a TCP
// or serial one, or a Bluetooth selection without an address, adds nothing.
TEST_F(ConnectivityManagerTest, RemembersTheBluetoothAdapterOfABluetoothConnectionOnly)
{
    options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:11", 1));
    ASSERT_EQ(manager->connect(), nullptr);
    EXPECT_TRUE(options->bluetoothDevices().empty());
    EXPECT_THAT(settings->writes(), testing::Not(testing::Contains(testing::HasSubstr("bluetooth/"))));
    disconnectTask(manager);

    options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("", "", 1));
    options->setBus(0);
    ASSERT_EQ(manager->connect(), nullptr);
    EXPECT_TRUE(options->bluetoothDevices().empty());
    disconnectTask(manager);

    options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:11", 1));
    ASSERT_EQ(manager->connect(), nullptr);
    ASSERT_EQ(options->bluetoothDevices().size(), 1u);
    EXPECT_EQ(options->bluetoothDevices()[0]->address(), "00:11");
    EXPECT_THAT(settings->writes(), testing::Contains("bluetooth/1/address=00:11"));
}

TEST_F(ConnectivityManagerTest, KeepsWhatTheOpenConnectionWasBuiltFrom)
{
    ASSERT_EQ(manager->connect(), nullptr);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("10.0.0.1", 23));
    options->setBus(1);
    ConnectionSettings built = manager->connectionSettings();
    EXPECT_EQ(built.bus, 2);
    EXPECT_EQ(built.tcpDevice->address(), "127.0.0.1");
    EXPECT_EQ(built.tcpDevice->port(), 35000u);
}

TEST_F(ConnectivityManagerTest, UnknownAndUnbuiltBusesAreConditionFailures)
{
    struct Case {
        int bus;
        const char* log;
        int level;
    };
    for (const Case& c :
         {Case{7, "Unknown bus", vantrel::LOG_LEVEL_FATAL}, Case{-1, "Unknown bus", vantrel::LOG_LEVEL_FATAL}}) {
        SCOPED_TRACE(c.bus);
        log.clear();
        options->setBus(c.bus);
        EXPECT_TRUE(isA(manager->connect(), typeid(ConditionFailure)));
        EXPECT_EQ(log.texts(c.level), std::vector<std::string>{c.log});
        EXPECT_TRUE(emitted->events().empty());
        EXPECT_FALSE(manager->isConnected());
    }
}

TEST_F(ConnectivityManagerTest, IsConfiguredTable)
{
    struct Case {
        int bus;
        std::string text; // address, port name
        unsigned port;
        bool configured;
    };
    const std::vector<Case> cases = {
        {2, "192.168.0.10", 0, false},
        {2, "192.168.0.10", 35000, true},
        {2, "192.168.0.10", 65535, true},
        {2, "192.168.0.10", 65536, false},
        {2, "", 35000, false},
        {1, "", 0, false},
        {1, "/dev/ttyUSB0", 0, true},
        {0, "", 1, false},
        {0, "00:1D:A5:68:98:8B", 1, true},
        {7, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bus) + " " + c.text + " " + std::to_string(c.port));
        log.clear();
        options->setBus(c.bus);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>(c.text, c.port));
        options->setSerialDevice(std::make_shared<SerialDeviceModel>(c.text, ""));
        options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", c.text, 1));
        EXPECT_EQ(manager->isConfigured(), c.configured);
        EXPECT_EQ(log.count("Unknown bus"), c.bus == 7 ? 1 : 0);
        EXPECT_FALSE(manager->needsEventPolling());
    }
}

TEST_F(ConnectivityManagerTest, DisconnectDuringConnectCancelsIt)
{
    library->openPhases = {};
    library->waitForInvalid = true;
    auto attempt = std::async(std::launch::async, [&] { return connectTask(manager); });
    ASSERT_TRUE(library->waitForOpens(1, 5s));
    EXPECT_EQ(manager->connectionSettings().bus, 2);
    manager->disconnect();
    EXPECT_TRUE(isA(attempt.get(), typeid(CanceledConnectionFailure)));
    EXPECT_EQ(manager->connectionSettings().bus, -1);
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(emitted->events(), (Events{"phase 1", "phase 2", "phase 0", "disconnected"}));
    EXPECT_EQ(log.count("Connection failure: yes"), 1);
    // The field is empty: a new attempt starts.
    library->waitForInvalid = false;
    library->openPhases = {obd::CONNECTION_PHASE_ADAPTER_INITIALIZED, obd::CONNECTION_PHASE_VEHICLE_CONNECTED};
    EXPECT_EQ(manager->connect(), nullptr);
}

TEST_F(ConnectivityManagerTest, ANewConnectWaitsForASlowClose)
{
    ASSERT_EQ(manager->connect(), nullptr);
    bus(0)->closeDelay = 300ms;
    bool oldClosedFirst = false;
    onCreate = [&] { oldClosedFirst = buses.at(0)->closes() == 1; };
    auto closing = std::async(std::launch::async, [&] { disconnectTask(manager); });
    ASSERT_TRUE(eventually([&] { return manager->connectionSettings().bus == -1; }));
    EXPECT_EQ(manager->connect(), nullptr); // waits for the close on this thread
    closing.get();
    EXPECT_TRUE(oldClosedFirst);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(library->listenerCount(), 1u); // only the new connection hears the library
}

TEST_F(ConnectivityManagerTest, AStaleAttemptNeverClearsANewerConnection)
{
    // The first attempt's bus open hangs until released, so it returns only
    // after a newer connection took the field.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    scriptBus = [&](ScriptedMessageBus& bus) {
        bus.duringOpen = [released](IBusObserver*) { released.wait(); };
        scriptBus = nullptr;
    };
    manager->setReleaseWait(10ms);
    auto first = std::async(std::launch::async, [&] { return manager->connect(); });
    ASSERT_TRUE(eventually([&] { return bus(0) && bus(0)->opens() == 1; }));
    manager->disconnect();                  // takes the first attempt's connection and cancels it
    EXPECT_EQ(manager->connect(), nullptr); // gave up waiting for the first: connected
    release.set_value();
    auto stale = first.get();
    EXPECT_TRUE(isA(stale, typeid(CanceledConnectionFailure)) || isA(stale, typeid(BusConnectionFailure)));
    EXPECT_EQ(manager->connectionSettings().bus, 2); // the newer one is still held
    EXPECT_TRUE(isA(manager->connect(), typeid(ConditionFailure)));
}

TEST_F(ConnectivityManagerTest, ALostLinkIsClosedByATaskAndSignalledOnce)
{
    ASSERT_EQ(manager->connect(), nullptr);
    ASSERT_NE(bus(0)->observer(), nullptr);
    // The read and the write thread both report the loss.
    bus(0)->startWorker([](IBusObserver* observer) { observer->onConnectionLost(); });
    bus(0)->startWorker([](IBusObserver* observer) { observer->onConnectionLost(); });
    ASSERT_TRUE(eventually([&] { return !manager->isConnected(); }));
    // The disconnect task empties the field and closes the library; the
    // library's own phase 0 brings no second signal.
    ASSERT_TRUE(eventually([&] { return manager->connectionSettings().bus == -1 && library->closes() == 1; }));
    QThreadPool::globalInstance()->waitForDone(5000);
    EXPECT_EQ(bus(0)->closes(), 1);
    EXPECT_EQ(emitted->events(),
              (Events{"phase 1", "phase 2", "phase 3", "phase 4", "connected", "phase 0", "disconnected"}));
    // And a reconnect works.
    EXPECT_EQ(manager->connect(), nullptr);
    EXPECT_TRUE(manager->isConnected());
}

TEST_F(ConnectivityManagerTest, TheCloseAfterALossNeverClosesANewerConnection)
{
    // The pool is busy when the link breaks, so the close the loss asks for
    // runs late: after the user closed the broken connection and connected
    // again. It closes only the connection that was lost.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    pool->start([released] { released.wait(); });

    ASSERT_EQ(manager->connect(), nullptr);
    bus(0)->startWorker([](IBusObserver* observer) { observer->onConnectionLost(); });
    ASSERT_TRUE(eventually([&] { return !manager->isConnected(); }));
    manager->disconnect();                  // the user's close
    EXPECT_EQ(manager->connect(), nullptr); // and a new connection
    release.set_value();
    pool->waitForDone(5000);
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(manager->connectionSettings().bus, 2);
    EXPECT_EQ(bus(1)->closes(), 0);
    EXPECT_EQ(library->closes(), 1); // the lost connection's close only
}
