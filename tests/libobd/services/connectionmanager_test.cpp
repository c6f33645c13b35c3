/*
 * Runs ConnectionManager with fake adapter drivers and checks opening, closing, phase reports,
 * logger lists and locking. TestConnectionManager replaces the creation of drivers and keeps each
 * device it made, so a test can read a device's calls after the manager has let go of it. An
 * attempt creates and initialises the device, reports phase 3, looks for the vehicle and its ECUs
 * and then reports phase 4; closing reports phase 0. Phases are written as text into one journal,
 * which makes their order comparable across listeners.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ecutesting.h"
#include "fakedevice.h"
#include "logcapture.h"
#include "obd/link/databridge.h"
#include "obd/link/iconnectionlogger.h"
#include "obd/link/idatabridge.h"
#include "obd/link/idataconnection.h"
#include "obd/services/connectionmanager.h"
#include "virtualclock.h"

using namespace obd;
using namespace obd::test;

namespace {

using Bytes = std::vector<uint8_t>;

// A link that claims to be valid but carries no data. That is enough here, because createDevice()
// below ignores the connection it is given.
class NullConnection : public IDataConnection {
public:
    void setDelimiter(char) override {}
    bool isValid() const override { return true; }
    bool receive(std::vector<uint8_t>&, long) override { return false; }
    void send(const std::vector<uint8_t>&) override {}
};

// Records the phases it hears, with a name, into a shared journal.
class Listener : public IConnectionPhaseListener {
public:
    Listener(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {
    }
    void onPhaseChanged(ConnectionPhase phase) override
    {
        // Phase 0 heard by a listener named "b" becomes "b0". The fixture's own listener has an
        // empty name and writes just "0".
        m_journal.push_back(m_name + std::to_string(static_cast<int>(phase)));
    }

private:
    std::string m_name;
    // A reference, so that several listeners can write to one journal. The journal must outlive
    // them.
    std::vector<std::string>& m_journal;
};

// A connection manager whose adapter drivers are fakes made by the test.
class TestConnectionManager : public ConnectionManager {
public:
    // The devices in the order they were made. Sharing ownership keeps them readable after the
    // manager has closed and dropped them.
    std::vector<std::shared_ptr<FakeDevice>> devices;
    std::vector<std::string> restores;
    // The default driver answers 01 00 for one ECU, which is enough for an attempt to succeed.
    // Tests that need a failure or a blocked exchange have to replace it before they open the
    // connection.
    std::function<std::shared_ptr<FakeDevice>()> make = [] {
        auto device = std::make_shared<FakeDevice>();
        device->script({0x01, 0x00}, {{0x7E8, Pids(0x00, {0x0C})}});
        return device;
    };

protected:
    std::shared_ptr<IDevice> createDevice(std::shared_ptr<IDataConnection>) override
    {
        // If make() throws, nothing is added to the list and the exception goes on to the manager.
        devices.push_back(make());
        return devices.back();
    }
    // The number is the count of devices made so far, so "restore before 1" means that the first
    // device existed when the reset was requested.
    void restoreDevice(IDevice&) override { restores.push_back("restore before " + std::to_string(devices.size())); }
};

struct Fixture {
    Fixture() { manager.addPhaseListener(&listener); }
    // The manager was given a plain pointer, so the listener takes itself off before it is
    // destroyed.
    ~Fixture() { manager.removePhaseListener(&listener); }

    std::vector<std::string> phases() const { return journal; }

    // First member, so it is destroyed last: the virtual time is in place for the manager's whole
    // life and its pauses take no real time.
    ScopedVirtualClock clock;
    // Declared before the listener, which keeps a reference to it, and therefore destroyed after
    // it.
    std::vector<std::string> journal;
    Listener listener{"", journal};
    TestConnectionManager manager;
    std::shared_ptr<IDataConnection> connection = std::make_shared<NullConnection>();
};

} // namespace

TEST(ConnectionManager, OpensThroughPhasesThreeAndFour)
{
    Fixture f;
    LogCapture log;
    ASSERT_TRUE(f.manager.openConnection(f.connection, DLP_ISO_15765_4_CAN_11BIT_500K, false));
    EXPECT_EQ(f.phases(), (std::vector<std::string>{"3", "4"}));
    EXPECT_TRUE(f.manager.isConnected());
    ASSERT_EQ(f.manager.devices.size(), 1u);
    EXPECT_EQ(f.manager.device(), f.manager.devices[0]);
    // The protocol given to openConnection() has to arrive at the device's vehicle detection
    // unchanged.
    EXPECT_EQ(f.manager.devices[0]->detectedProtocol(), DLP_ISO_15765_4_CAN_11BIT_500K);
    EXPECT_TRUE(f.manager.proxy()->isEnabled());
    ASSERT_EQ(f.manager.proxy()->ecus().size(), 1u);
    EXPECT_EQ(f.manager.proxy()->firstEcu()->name(), "ECU#1");
    EXPECT_TRUE(f.manager.restores.empty());
    EXPECT_EQ(log.texts(1).front(), "openConnection enter");
    EXPECT_EQ(log.texts(1)[1], "-got lock (open)");
    EXPECT_EQ(log.texts(1).back(), "openConnection exit:success");
}

TEST(ConnectionManager, FailuresReportTheLastPhaseReached)
{
    struct Row {
        const char* what;
        bool hasConnection;
        bool initializes;
        bool findsVehicle;
        bool findsEcus;
        std::vector<std::string> phases;
        const char* fatal;
    };
    // Each row breaks one step and leaves the others working, in the order in which the steps run.
    // A failing adapter gives no phase at all, while a missing vehicle or missing ECUs come after
    // phase 3 and before phase 4.
    const Row rows[] = {
        {"no connection", false, true, true, true, {}, "No connection set"},
        {"adapter", true, false, true, true, {}, "Failed to init device"},
        {"vehicle protocol", true, true, false, true, {"3"}, "Failed to detect vehicle/working protocol"},
        {"ECUs", true, true, true, false, {"3"}, "Failed to initialize proxy"},
    };
    for (const Row& row : rows) {
        Fixture f;
        LogCapture log;
        f.manager.make = [&row] {
            auto device = std::make_shared<FakeDevice>();
            device->setInitializeResult(row.initializes);
            device->setDetectVehicleResult(row.findsVehicle);
            // Without a script the device answers neither discovery probe, so the proxy finds no
            // ECU.
            if (row.findsEcus) {
                device->script({0x01, 0x00}, {{0x7E8, Pids(0x00, {0x0C})}});
            }
            return device;
        };
        EXPECT_FALSE(f.manager.openConnection(row.hasConnection ? f.connection : nullptr, DLP_AUTOMATIC, false))
            << row.what;
        EXPECT_EQ(f.phases(), row.phases) << row.what;
        EXPECT_FALSE(f.manager.isConnected()) << row.what;
        ASSERT_FALSE(log.texts(3).empty()) << row.what;
        // Only the last level 3 message is compared, because a failed ECU discovery logs messages
        // of its own before the manager adds the one expected here.
        EXPECT_EQ(log.texts(3).back(), row.fatal) << row.what;
        EXPECT_EQ(log.texts(1).back(), "openConnection exit:failure") << row.what;
        // An attempt that fails after the adapter was initialised leaves device() set although
        // isConnected() is false. Callers cannot take a device as a sign of a connection.
        EXPECT_EQ(f.manager.device() != nullptr, row.initializes && row.hasConnection) << row.what;
    }
}

TEST(ConnectionManager, RestoreResetsTheAdapterBeforeItIsInitialised)
{
    for (bool restore : {true, false}) {
        Fixture f;
        ASSERT_TRUE(f.manager.openConnection(f.connection, DLP_AUTOMATIC, restore));
        EXPECT_EQ(f.manager.restores,
                  restore ? std::vector<std::string>{"restore before 1"} : std::vector<std::string>{});
        // The reset goes through restoreDevice() and leaves no trace in the device's own calls, so
        // "initialize" comes first in both rounds.
        EXPECT_EQ(f.manager.devices[0]->calls().front(), "initialize");
        f.manager.closeConnection();
    }
}

TEST(ConnectionManager, ThrowingDriverEndsTheAttemptAsAFailure)
{
    Fixture f;
    LogCapture log;
    f.manager.make = []() -> std::shared_ptr<FakeDevice> { throw std::runtime_error("no memory for the driver"); };
    // Starts as true, so the false checked below can only come from openConnection().
    bool result = true;
    EXPECT_NO_THROW(result = f.manager.openConnection(f.connection, DLP_AUTOMATIC, false));
    EXPECT_FALSE(result);
    EXPECT_EQ(log.texts(1).back(), "openConnection exit:failure");
}

TEST(ConnectionManager, ThrowingListenerDoesNotBreakTheConnection)
{
    struct Thrower : IConnectionPhaseListener {
        void onPhaseChanged(ConnectionPhase) override { throw std::runtime_error("listener"); }
    } thrower;
    Fixture f;
    // Taken off and added again behind the thrower. Only a listener that comes later in the list
    // can show that notification goes on after an exception.
    f.manager.removePhaseListener(&f.listener);
    f.manager.addPhaseListener(&thrower);
    f.manager.addPhaseListener(&f.listener);
    EXPECT_TRUE(f.manager.openConnection(f.connection, DLP_AUTOMATIC, false));
    EXPECT_EQ(f.phases(), (std::vector<std::string>{"3", "4"}));
    f.manager.removePhaseListener(&thrower);
}

TEST(ConnectionManager, ClosingPutsTheAdapterToRestAndReportsPhaseZeroEveryTime)
{
    Fixture f;
    LogCapture log;
    ASSERT_TRUE(f.manager.openConnection(f.connection, DLP_AUTOMATIC, false));
    const std::weak_ptr<IEcu> ecu = f.manager.proxy()->firstEcu();
    f.manager.closeConnection();
    // The second call finds nothing to close but still takes the lock, logs and reports phase 0,
    // hence the second "0" and the counts of 2 below.
    f.manager.closeConnection();

    EXPECT_EQ(f.phases(), (std::vector<std::string>{"3", "4", "0", "0"}));
    EXPECT_FALSE(f.manager.isConnected());
    EXPECT_EQ(f.manager.device(), nullptr);
    EXPECT_EQ(f.manager.devices[0]->calls().back(), "close");
    // The proxy stays usable as an object after closing. It has lost its device, so an exchange
    // returns TR_FAILURE.
    EXPECT_FALSE(f.manager.proxy()->isEnabled());
    std::map<unsigned, Bytes> responses;
    EXPECT_EQ(f.manager.proxy()->execute(Bytes{0x01, 0x0C}, responses, 10), TR_FAILURE);
    EXPECT_TRUE(f.manager.proxy()->ecus().empty());
    EXPECT_TRUE(ecu.expired()) << "the ECUs are released with the connection";
    EXPECT_EQ(log.count("closeConnection enter"), 2);
    EXPECT_EQ(log.count("-got lock (close)"), 2);
    EXPECT_EQ(log.count("closeConnection exit"), 2);
}

TEST(ConnectionManager, ClosingWithoutConnectionReportsPhaseZero)
{
    Fixture f;
    f.manager.closeConnection();
    EXPECT_EQ(f.phases(), (std::vector<std::string>{"0"}));
}

TEST(ConnectionManager, OpeningAgainClosesTheOldConnectionFirst)
{
    Fixture f;
    ASSERT_TRUE(f.manager.openConnection(f.connection, DLP_AUTOMATIC, false));
    // The first connection is still open here. openConnection() closes it itself, which puts the
    // "0" between the two pairs of phases.
    ASSERT_TRUE(f.manager.openConnection(std::make_shared<NullConnection>(), DLP_AUTOMATIC, false));
    EXPECT_EQ(f.phases(), (std::vector<std::string>{"3", "4", "0", "3", "4"}));
    ASSERT_EQ(f.manager.devices.size(), 2u);
    EXPECT_EQ(f.manager.devices[0]->calls().back(), "close");
    EXPECT_EQ(f.manager.device(), f.manager.devices[1]);
    EXPECT_TRUE(f.manager.isConnected());
    f.manager.closeConnection();
}

TEST(ConnectionManager, ClosingWaitsForTheExchangeInFlight)
{
    Fixture f;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool blocking = false;
    f.manager.make = [&] {
        auto device = std::make_shared<FakeDevice>();
        device->script({0x01, 0x00}, {{0x7E8, Pids(0x00, {0x0C})}});
        device->setOnExecute([&](const Bytes& request) {
            // Opening the connection runs 01 00 through this same callback, so the flag stays off
            // until then. Comparing the request as well keeps other exchanges from setting the
            // promise a second time, which would throw.
            if (blocking && request == Bytes{0x01, 0x0C}) {
                entered.set_value();
                released.wait();
            }
        });
        return device;
    };
    ASSERT_TRUE(f.manager.openConnection(f.connection, DLP_AUTOMATIC, false));
    // Written before the thread is started, and so visible to it without an atomic.
    blocking = true;
    std::thread exchange([&f] {
        std::map<unsigned, Bytes> responses;
        f.manager.proxy()->execute(Bytes{0x01, 0x0C}, responses, 10);
    });
    entered.get_future().wait();
    auto closing = std::async(std::launch::async, [&f] { f.manager.closeConnection(); });
    // After 20 ms closing is still waiting for the exchange to end.
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    const auto calls = f.manager.devices[0]->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "close"), 0) << "the adapter is not closed under the exchange";
    // Has to come before the waits: closing waits for the exchange, and the exchange waits for
    // this promise.
    release.set_value();
    closing.wait();
    exchange.join();
    EXPECT_EQ(f.manager.devices[0]->calls().back(), "close");
}

TEST(ConnectionManager, ListenersHearPhasesInTheOrderOfAdding)
{
    Fixture f;
    Listener second("b", f.journal);
    Listener third("c", f.journal);
    f.manager.addPhaseListener(&second);
    f.manager.addPhaseListener(&third);
    // A listener may be in the list twice. The order is now "", b, c, b, and removing b once
    // leaves "", c, b, which gives the journal 0, c0, b0.
    f.manager.addPhaseListener(&second);
    f.manager.removePhaseListener(&second); // the first occurrence only
    f.manager.closeConnection();
    EXPECT_EQ(f.phases(), (std::vector<std::string>{"0", "c0", "b0"}));
    f.manager.removePhaseListener(&third);
    f.manager.removePhaseListener(&second);
    // Every phase is followed by a pause of 10 ms for the listeners.
    EXPECT_EQ(f.clock.clock().sleptMs(), 10u);
}

TEST(ConnectionManager, LoggersAreAttachedToEachNewPipeInListOrder)
{
    struct Bridge : IDataBridge {
        bool invalidate() override { return true; }
        bool get(std::vector<uint8_t>&) override { return false; }
        void set(const std::vector<uint8_t>&) override {}
        void addLogger(IConnectionLogger* logger) override { added.push_back(logger); }
        void removeLogger(IConnectionLogger* logger) override { removed.push_back(logger); }
        std::vector<IConnectionLogger*> added;
        std::vector<IConnectionLogger*> removed;
    };
    struct Logger : IConnectionLogger {
        void onDataSent(const std::vector<uint8_t>&) override {}
        void onDataReceived(const std::vector<uint8_t>&) override {}
    } first, second, later;

    Fixture f;
    f.manager.addLogger(&first);
    f.manager.addLogger(&second);
    f.manager.addLogger(&first);
    // Takes off the earlier of the two entries: first, second, first becomes second, first.
    f.manager.removeLogger(&first);
    auto bridge = std::make_shared<Bridge>();
    f.manager.attachLoggers(bridge);
    // Added after the bridge was attached, so that bridge never gets it and only the next one
    // does.
    f.manager.addLogger(&later);
    EXPECT_EQ(bridge->added, (std::vector<IConnectionLogger*>{&second, &first}));

    auto next = std::make_shared<Bridge>();
    f.manager.attachLoggers(next);
    EXPECT_EQ(next->added, (std::vector<IConnectionLogger*>{&second, &first, &later}));
    f.manager.detachLoggers(next);
    EXPECT_EQ(next->removed, (std::vector<IConnectionLogger*>{&second, &first, &later}));
}

// A logger that takes itself off through the connection manager from its own
// callback leaves both lists: the pipe calls it no more once the call has
// returned, and a later pipe never gets it.
TEST(ConnectionManager, ALoggerThatRemovesItselfFromItsCallbackIsCalledNoMore)
{
    struct Logger : IConnectionLogger {
        IConnectionManager* manager = nullptr;
        int calls = 0;
        int callsAfterRemoval = 0;
        bool removed = false;
        void onDataSent(const std::vector<uint8_t>&) override { count(); }
        void onDataReceived(const std::vector<uint8_t>&) override
        {
            count();
            // The counter covers sent and received data together, but removal happens only from
            // this callback and only when it is the second call overall.
            if (calls == 2) {
                manager->removeLogger(this);
                // Set once removeLogger() has returned, so from here on a further call counts as
                // one too many.
                removed = true;
            }
        }
        void count()
        {
            ++calls;
            if (removed)
                ++callsAfterRemoval;
        }
    } logger;

    Fixture f;
    // Must be set before data flows, since the callback uses the pointer without a check.
    logger.manager = &f.manager;
    f.manager.addLogger(&logger);
    auto bridge = std::make_shared<DataBridge>();
    bridge->setDelimiter('>');
    f.manager.attachLoggers(bridge);
    // Each message ends with the delimiter '>'. strlen() leaves out the terminating zero, so only
    // the visible characters enter the bridge.
    for (const char* message : {"OK>", "ELM327 v1.5>", "41 0C 1A F8>"})
        bridge->set(Bytes(message, message + std::strlen(message)));
    bridge->send(Bytes{'A', 'T', 'I', '\r'});
    Bytes out;
    EXPECT_TRUE(bridge->get(out));
    EXPECT_TRUE(logger.removed);
    EXPECT_EQ(logger.callsAfterRemoval, 0);

    auto next = std::make_shared<DataBridge>();
    next->setDelimiter('>');
    f.manager.attachLoggers(next);
    // A complete message on a new pipe would reach the logger if the manager had kept it in its
    // own list.
    next->set(Bytes{'O', 'K', '>'});
    EXPECT_EQ(logger.callsAfterRemoval, 0);
}
