// Bluetooth device discovery against a fake BlueZ ("org.bluez") on a private
// system bus, and the Bluetooth stack's entry points.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logcapture.h"
#include "platform/bluetoothstack.h"
#include "platform/msbluetoothhci.h"
#include "privatedbusdaemon.h"
#include "services/connectivitymanager.h"
#include "transport/ibluetoothlistener.h"
#include "transport/posix/msbluetoothbus.h"

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;
// Qt needs both nested map types as metatypes before they can travel over D-Bus. These
// declarations go with the qDBusRegisterMetaType() calls in SetUpTestSuite(); the slot
// GetManagedObjects() returns the outer type.
Q_DECLARE_METATYPE(BluezInterfaces)
Q_DECLARE_METATYPE(BluezObjects)

using obd::test::LogCapture;
using namespace std::chrono_literals;

namespace torvane {
namespace {

// The adapter is registered at this path, the devices name it in their "Adapter" property, and
// their own paths start with it, so the three always agree.
const QString kAdapterPath = QStringLiteral("/org/bluez/hci0");

// What the fake BlueZ knows; read and changed from several threads.
struct BluezState {
    std::mutex lock;
    bool poweredOff = false;
    bool hideAdapter = false;
    bool discovering = false;
    // StartDiscovery() sets it back to 0, so it counts per discovery. Device F uses it to decide
    // when to tell its name.
    int polls = 0; // object lists asked for while discovering
    int starts = 0;
    int stops = 0;

    // Takes no lock: objects() calls it while holding the mutex, which is not recursive, so
    // locking here would deadlock.
    QVariantMap device(const QString& address, const QString& name, bool paired, bool inRange)
    {
        QVariantMap properties{{QStringLiteral("Address"), address},
                               {QStringLiteral("Paired"), paired},
                               {QStringLiteral("Adapter"), QVariant::fromValue(QDBusObjectPath(kAdapterPath))}};
        // A nameless device lacks the property altogether instead of carrying an empty one.
        if (!name.isEmpty())
            properties.insert(QStringLiteral("Name"), name);
        // The presence of RSSI is what marks a device as in range. It is a 16-bit integer on the
        // bus, hence the explicit qint16; a plain int would be sent as another D-Bus type.
        if (inRange)
            properties.insert(QStringLiteral("RSSI"), QVariant::fromValue<qint16>(-60));
        return properties;
    }

    BluezObjects objects()
    {
        std::lock_guard guard(lock);
        // Counted before the list is built: the first list of a discovery sees 1 and the second
        // sees 2, which is when device F gets its name.
        if (discovering)
            ++polls;
        BluezObjects out;
        if (!hideAdapter)
            out.insert(QDBusObjectPath(kAdapterPath),
                       {{QStringLiteral("org.bluez.Adapter1"), {{QStringLiteral("Powered"), !poweredOff}}}});
        // The id only ends the object path, as in "/org/bluez/hci0/dev_A". The address that gets
        // reported comes from the properties.
        auto add = [&](const QString& id, const QVariantMap& properties) {
            out.insert(QDBusObjectPath(kAdapterPath + QStringLiteral("/dev_") + id),
                       {{QStringLiteral("org.bluez.Device1"), properties}});
        };
        // Paired: one in range during the discovery, one not; a nameless
        // paired device is not offered; an unpaired cached one is out of range.
        add(QStringLiteral("A"),
            device(QStringLiteral("00:1D:A5:68:98:8B"), QStringLiteral(" OBDII "), true, discovering));
        // The lower-case address here and the blanks around " OBDII " above test the clean-up:
        // kPaired expects "AA:BB:CC:DD:EE:01" and "OBDII".
        add(QStringLiteral("B"), device(QStringLiteral("aa:bb:cc:dd:ee:01"), QStringLiteral("Car kit"), true, false));
        add(QStringLiteral("C"), device(QStringLiteral("AA:BB:CC:DD:EE:02"), QString(), true, false));
        add(QStringLiteral("D"),
            device(QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Old phone"), false, false));
        // Depends on starts and not on discovering, so the two devices stay listed after the
        // discovery has stopped, until SetUp() resets the counter.
        if (starts > 0) {
            // Found by the discovery: one named, one that tells its name late.
            add(QStringLiteral("E"),
                device(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("OBDLink MX"), false, true));
            add(QStringLiteral("F"), device(QStringLiteral("11:22:33:44:55:77"),
                                            polls >= 2 ? QStringLiteral("Vgate") : QString(), false, true));
        }
        return out;
    }
};

// The class info sets the D-Bus interface under which the slot is exported, and the slot's name is
// the method name callers use. Renaming either would make the call fail.
class FakeObjectManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    explicit FakeObjectManager(BluezState& state)
        : m_state(state)
    {
    }
public slots:
    BluezObjects GetManagedObjects() { return m_state.objects(); }

private:
    BluezState& m_state;
};

// QDBusContext is what lets a slot answer the current call with an error instead of the normal
// reply.
class FakeAdapter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Adapter1")
public:
    explicit FakeAdapter(BluezState& state)
        : m_state(state)
    {
    }
public slots:
    void StartDiscovery()
    {
        std::lock_guard guard(m_state.lock);
        // A refused start returns before anything is counted, so starts stays 0 and no discovery
        // counts as running.
        if (m_state.poweredOff) {
            sendErrorReply(QStringLiteral("org.bluez.Error.NotReady"), QStringLiteral("Resource Not Ready"));
            return;
        }
        ++m_state.starts;
        m_state.discovering = true;
        m_state.polls = 0;
    }
    void StopDiscovery()
    {
        std::lock_guard guard(m_state.lock);
        ++m_state.stops;
        m_state.discovering = false;
    }

private:
    BluezState& m_state;
};

// Records the reports; can hold a report until released, or stop the search
// from inside one.
class RecordingListener : public IBluetoothListener {
public:
    // The report is recorded before any stop or hold, so a test can wait for the event and then
    // act while the report is still running.
    void onDeviceFound(const std::string& name, const std::string& address) override
    {
        std::unique_lock guard(m_lock);
        m_events.push_back(name + " " + address);
        m_changed.notify_all();
        // stopSearch() runs with m_lock held, so it must not report back to this listener on the
        // same thread.
        if (IBluetoothHci* hci = stopFrom.load())
            hci->stopSearch();
        if (hold) {
            inReport = true;
            // Waiting gives up m_lock, so events() and release() can get in from other threads
            // while the report is held.
            m_changed.wait(guard, [this] { return !hold; });
            inReport = false;
        }
    }
    void onSearchUnavailable() override
    {
        std::lock_guard guard(m_lock);
        m_events.push_back("unavailable");
        m_changed.notify_all();
    }
    void onSearchFinished() override
    {
        std::lock_guard guard(m_lock);
        m_events.push_back("finished");
        m_changed.notify_all();
    }
    std::vector<std::string> events()
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    // Waits for at least count events and returns false on a timeout. Events recorded before the
    // call count too, so a report that came early is not missed.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, timeout, [&] { return m_events.size() >= count; });
    }
    // "finished" has to be the latest event. A search that was stopped sends none, so waiting for
    // it here would run into the timeout.
    bool waitForFinished(std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, timeout, [&] { return !m_events.empty() && m_events.back() == "finished"; });
    }
    void release()
    {
        std::lock_guard guard(m_lock);
        hold = false;
        m_changed.notify_all();
    }

    std::atomic<IBluetoothHci*> stopFrom{nullptr};
    bool hold = false; // under m_lock
    // Atomic because the test reads it without m_lock.
    std::atomic<bool> inReport{false};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// Polls every 5 ms and returns the state at the end. The "finished" report alone does not show
// that the task has ended, so tests call this after waitForFinished().
bool waitForIdle(MsBluetoothHci& hci, int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (hci.isSearching() && waited.elapsed() < timeoutMs)
        QThread::msleep(5);
    return !hci.isSearching();
}

// The daemon, the thread and the two fake objects are shared by the whole suite, since the bus
// address is set once for the process. Only s_state is reset between tests.
class BluetoothDiscoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qDBusRegisterMetaType<BluezInterfaces>();
        qDBusRegisterMetaType<BluezObjects>();
        s_daemon = new test::PrivateDbusDaemon(QStringLiteral("system"));
        // Leaves s_thread null, which SetUp() takes as the sign to skip and TearDownTestSuite() as
        // the sign that there are no objects to take down.
        if (s_daemon->address().isEmpty())
            return;
        // The program's system bus is the test's own.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", s_daemon->address().toUtf8().constData(), 1);
        s_thread = new QThread;
        s_manager = new FakeObjectManager(s_state);
        s_adapter = new FakeAdapter(s_state);
        // The slots must run on a thread with an event loop. The test thread blocks in waitFor()
        // and similar calls, so requests delivered there would go unanswered while the search
        // waits for them.
        s_manager->moveToThread(s_thread);
        s_adapter->moveToThread(s_thread);
        s_thread->start();
        QDBusConnection server = QDBusConnection::connectToBus(s_daemon->address(), QStringLiteral("fake-bluez"));
        server.registerObject(QStringLiteral("/"), s_manager, QDBusConnection::ExportAllSlots);
        server.registerObject(kAdapterPath, s_adapter, QDBusConnection::ExportAllSlots);
    }

    static void TearDownTestSuite()
    {
        if (s_thread) {
            // The exported objects go first, on their own thread: their
            // destruction unregisters them from the connection at once. Only
            // then is the connection closed, whose own thread would otherwise
            // still reach for them while they are being deleted.
            QMetaObject::invokeMethod(
                s_manager,
                [] {
                    delete s_manager;
                    delete s_adapter;
                },
                Qt::BlockingQueuedConnection);
            s_manager = nullptr;
            s_adapter = nullptr;
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-bluez"));
            s_thread->quit();
            // A QThread must have finished before it is deleted, so quit() is followed by a wait.
            s_thread->wait();
            delete s_thread;
            s_thread = nullptr;
        }
        // The daemon goes last, after the connection to it is closed. It exists even when it has
        // no address, so this stands outside the condition.
        delete s_daemon;
        s_daemon = nullptr;
    }

    void SetUp() override
    {
        if (!s_thread)
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps installs it)";
        std::lock_guard guard(s_state.lock);
        s_state.poweredOff = false;
        s_state.hideAdapter = false;
        s_state.discovering = false;
        s_state.polls = s_state.starts = s_state.stops = 0;
        // Takes the name back after the test that gives it up, so the tests do not depend on their
        // order.
        server().registerService(QStringLiteral("org.bluez"));
    }

    // Looks up the connection opened in SetUpTestSuite() by its name; it does not open another.
    static QDBusConnection server() { return QDBusConnection(QStringLiteral("fake-bluez")); }

    static inline test::PrivateDbusDaemon* s_daemon = nullptr;
    static inline QThread* s_thread = nullptr;
    static inline BluezState s_state;
    static inline FakeObjectManager* s_manager = nullptr;
    static inline FakeAdapter* s_adapter = nullptr;
};

// The expected paired reports as "name address", in this order. Device C is missing because it has
// no name, and D because it is not paired.
const std::vector<std::string> kPaired = {"OBDII 00:1D:A5:68:98:8B", "Car kit AA:BB:CC:DD:EE:01"};

TEST_F(BluetoothDiscoveryTest, PairedDevicesFirstThenWhatTheDiscoveryFinds)
{
    LogCapture log;
    RecordingListener listener;
    MsBluetoothHci hci;
    // Long enough for more than one object list during the discovery; device F gives its name from
    // the second list on.
    hci.setInquiryWindow(1200ms);
    hci.setListener(&listener);
    ASSERT_TRUE(hci.startSearch());
    ASSERT_TRUE(listener.waitForFinished());
    ASSERT_TRUE(waitForIdle(hci));
    const auto events = listener.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 2), kPaired);
    // The order among the discovered devices is left open. "OBDII" appears again because it gains
    // an RSSI during the discovery, while "Car kit" has none and is not repeated.
    EXPECT_THAT(std::vector<std::string>(events.begin() + 2, events.end()),
                testing::UnorderedElementsAre("OBDII 00:1D:A5:68:98:8B", "OBDLink MX 11:22:33:44:55:66",
                                              "Unknown 11:22:33:44:55:77", "Vgate 11:22:33:44:55:77", "finished"));
    // The late name comes after "Unknown"; the end comes last, once.
    auto unknown = std::find(events.begin(), events.end(), "Unknown 11:22:33:44:55:77");
    auto named = std::find(events.begin(), events.end(), "Vgate 11:22:33:44:55:77");
    EXPECT_LT(unknown, named);
    EXPECT_EQ(events.back(), "finished");
    std::lock_guard guard(s_state.lock);
    EXPECT_EQ(s_state.starts, 1);
    EXPECT_EQ(s_state.stops, 1);
    EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_ERROR).empty());
    EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_FATAL).empty());
}

TEST_F(BluetoothDiscoveryTest, AStopSilencesEverythingAndEndsTheWindowAtOnce)
{
    RecordingListener listener;
    MsBluetoothHci hci; // the full 10 s window
    // Set before the search starts, so the very first report triggers the stop.
    listener.stopFrom = &hci;
    hci.setListener(&listener);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(hci.startSearch());
    ASSERT_TRUE(listener.waitFor(1));
    ASSERT_TRUE(waitForIdle(hci, 3000));
    EXPECT_LT(took.elapsed(), 3000);
    // Neither the second paired device nor "finished" may follow the report that stopped the
    // search.
    EXPECT_EQ(listener.events(), std::vector<std::string>{kPaired[0]});
    std::lock_guard guard(s_state.lock);
    // Compares the two counters instead of expecting 1 each, because the stop may come before any
    // discovery was started, leaving both at 0.
    EXPECT_EQ(s_state.starts, s_state.stops); // the discovery was stopped too
}

TEST_F(BluetoothDiscoveryTest, ASearchAfterAStoppedOneReportsNormally)
{
    RecordingListener first;
    MsBluetoothHci hci;
    hci.setInquiryWindow(600ms);
    first.stopFrom = &hci;
    hci.setListener(&first);
    ASSERT_TRUE(hci.startSearch());
    // The first search must have ended. A start while it still ran would only withdraw the stop,
    // as the next test shows, instead of beginning a new search.
    ASSERT_TRUE(waitForIdle(hci));
    RecordingListener second;
    hci.setListener(&second);
    ASSERT_TRUE(hci.startSearch());
    ASSERT_TRUE(second.waitForFinished());
    const auto events = second.events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 2), kPaired);
}

TEST_F(BluetoothDiscoveryTest, StartWhileRunningWithdrawsTheStopAndStartsNoSecondTask)
{
    RecordingListener listener;
    MsBluetoothHci hci;
    hci.setInquiryWindow(1200ms);
    hci.setListener(&listener);
    ASSERT_TRUE(hci.startSearch());
    ASSERT_TRUE(listener.waitFor(2)); // the paired devices
    hci.stopSearch();
    // stopSearch() only asks for the end and does not wait for it. The start below has to come
    // while the task is still running.
    ASSERT_TRUE(hci.isSearching());
    EXPECT_TRUE(hci.startSearch()); // withdrawn before the window noticed
    ASSERT_TRUE(listener.waitForFinished());
    ASSERT_TRUE(waitForIdle(hci));
    const auto events = listener.events();
    // A second task would send its own "finished" and start another discovery, so both counts must
    // be 1.
    EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), kPaired[0]), 2); // known, then found again
    std::lock_guard guard(s_state.lock);
    EXPECT_EQ(s_state.starts, 1);
}

TEST_F(BluetoothDiscoveryTest, DetachingWaitsForAReportInFlight)
{
    RecordingListener listener;
    MsBluetoothHci hci;
    hci.setInquiryWindow(600ms);
    listener.hold = true;
    hci.setListener(&listener);
    ASSERT_TRUE(hci.startSearch());
    ASSERT_TRUE(listener.waitFor(1));
    while (!listener.inReport)
        QThread::msleep(1);
    std::atomic<bool> detached{false};
    std::size_t heardBeforeDetach = 0;
    // setListener() blocks while a report is running, and it is the test thread that releases the
    // report. Calling it there would deadlock.
    std::thread detach([&] {
        hci.setListener(nullptr);
        // Counted as soon as the detach returns. Any report delivered after that would make the
        // final count larger. The plain variable is read only after join().
        heardBeforeDetach = listener.events().size();
        detached = true;
    });
    // Gives the other thread time to reach setListener(), so that the check below means it is
    // blocked and not merely late.
    QThread::msleep(100);
    EXPECT_FALSE(detached); // the report still runs
    listener.release();
    detach.join();
    EXPECT_TRUE(detached);
    ASSERT_TRUE(waitForIdle(hci));
    // Nothing after the detach returned (the report queued behind the held
    // one may still have won the mutex before it).
    EXPECT_EQ(listener.events().size(), heardBeforeDetach);
    EXPECT_LE(heardBeforeDetach, 2u);
}

TEST_F(BluetoothDiscoveryTest, TheDestructorWaitsForTheTask)
{
    RecordingListener listener;
    {
        // Leaving this block destroys hci in the middle of its search, and the listener, declared
        // outside, outlives it. The checks below run only once the destructor has returned.
        MsBluetoothHci hci;
        hci.setListener(&listener);
        ASSERT_TRUE(hci.startSearch());
    }
    // The task ran to its end: the discovery it started was stopped.
    std::lock_guard guard(s_state.lock);
    EXPECT_EQ(s_state.starts, s_state.stops);
    EXPECT_FALSE(s_state.discovering);
}

TEST_F(BluetoothDiscoveryTest, WithoutBlueZOrAnAdapterTheSearchSaysSoAndFinishes)
{
    // The round without the service comes first; the second registers the name again and hides
    // just the adapter.
    for (bool noService : {true, false}) {
        SCOPED_TRACE(noService ? "no org.bluez" : "no adapter");
        if (noService) {
            server().unregisterService(QStringLiteral("org.bluez"));
        } else {
            server().registerService(QStringLiteral("org.bluez"));
            // Held only until the end of this branch. The fake takes the same lock to answer the
            // search, so keeping it longer would block the replies.
            std::lock_guard guard(s_state.lock);
            s_state.hideAdapter = true;
        }
        LogCapture log;
        RecordingListener listener;
        MsBluetoothHci hci;
        hci.setListener(&listener);
        ASSERT_TRUE(hci.startSearch());
        ASSERT_TRUE(listener.waitForFinished());
        ASSERT_TRUE(waitForIdle(hci));
        if (noService) {
            // Without the service even the object list fails, so no paired device is reported and
            // one error is logged.
            EXPECT_EQ(listener.events(), (std::vector<std::string>{"unavailable", "finished"}));
            ASSERT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR).size(), 1u);
            EXPECT_THAT(log.texts(vantrel::LOG_LEVEL_ERROR)[0],
                        testing::StartsWith("Failed to list paired devices: org.freedesktop.DBus.Error."));
        } else {
            // The fake lists its devices whether or not the adapter is hidden, so the paired ones
            // are still reported before the search gives up.
            EXPECT_EQ(listener.events(), (std::vector<std::string>{kPaired[0], kPaired[1], "unavailable", "finished"}));
        }
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
                  std::vector<std::string>{"Failed to find any Bluetooth devices"});
    }
}

TEST_F(BluetoothDiscoveryTest, APoweredOffAdapterRefusesTheDiscovery)
{
    {
        // The block frees the lock before the search begins, because the fake needs it to answer.
        std::lock_guard guard(s_state.lock);
        s_state.poweredOff = true;
    }
    LogCapture log;
    RecordingListener listener;
    MsBluetoothHci hci;
    hci.setListener(&listener);
    ASSERT_TRUE(hci.startSearch());
    ASSERT_TRUE(listener.waitForFinished());
    // Listing the paired devices needs no powered adapter; only the discovery is refused, so they
    // are reported first.
    EXPECT_EQ(listener.events(), (std::vector<std::string>{kPaired[0], kPaired[1], "unavailable", "finished"}));
    // The text joins the error name and the message from the fake's reply, which shows that
    // StartDiscovery() was called and its refusal passed on.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
              std::vector<std::string>{"Failed to start search: org.bluez.Error.NotReady: Resource Not Ready"});
}

TEST(BluetoothStack, InitializeShutdownAndTheBusOfADevice)
{
    LogCapture log;
    IBluetoothStack* stack = BluetoothStack::instance();
    EXPECT_TRUE(stack->initialize());
    // No radio in the test machine; a machine with one says "yes".
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_INFO),
              std::vector<std::string>{std::string("Bluetooth stack supported: ") +
                                       (BluetoothStack::radioPresent() ? "yes" : "no")});
    stack->shutdown();
    // A second shutdown in a row must do no harm and log no error.
    stack->shutdown();
    EXPECT_TRUE(log.texts(vantrel::LOG_LEVEL_ERROR).empty());
    EXPECT_TRUE(stack->hci());
    // Repeated calls return the same object, so its users share one search state. This holds after
    // shutdown() too.
    EXPECT_EQ(stack->hci(), stack->hci());

    // Bus kind 0 through the connectivity manager.
    ConnectionSettings settings;
    settings.bus = 0;
    settings.bluetoothDevice = std::make_shared<BluetoothDeviceModel>("OBDII", "00:1D:A5:68:98:8B", 1);
    // The cast gives null for any other kind of bus, so the assertion checks the type as well as
    // the creation.
    auto bus = std::dynamic_pointer_cast<MsBluetoothBus>(ConnectivityManager::createBus(settings));
    ASSERT_TRUE(bus);
    EXPECT_TRUE(bus->addressValid());
    EXPECT_FALSE(stack->needsEventPolling(bus));
    // Same address and bus kind, only the name differs: "OBDII" gets a classic Bluetooth bus,
    // while "Kiwi 3" is taken for a BLE adapter and gets none.
    settings.bluetoothDevice = std::make_shared<BluetoothDeviceModel>("Kiwi 3", "00:1D:A5:68:98:8B", 1);
    EXPECT_FALSE(ConnectivityManager::createBus(settings));
    // The error log was empty after the shutdowns, so this single entry comes from the creation
    // that failed.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              std::vector<std::string>{"Failed to create BleBus: BLE APIs not available"});
}

} // namespace
} // namespace torvane

#include "bluetooth_discovery_test.moc"
