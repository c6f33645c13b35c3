/*
 * Drives a connection through opening, closing and losing its link, with the bus, the library's
 * connection manager and the observer replaced by scripted ones. A test sets up the fakes, opens
 * the connection, and compares the returned failure, the ordered observer calls and the number of
 * closes on the bus and the manager. The phases climb from 1, before the bus is open, to 4, when
 * the library is connected; a failed attempt ends with phase 0 and "disconnected". Closes and
 * losses are injected from hooks in the fakes or from other threads, to hit the moments between
 * these steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recordingsettings.h"
#include "scriptedconnection.h"
#include "transport/connection.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

namespace {

// The failure's type as a plain value, so that a table row can name it; None stands for a null
// failure, which means success.
enum class Kind { None, Bus, Bridge, Canceled, Lost, Condition };

Kind kindOf(const std::shared_ptr<ConnectionFailure>& failure)
{
    if (!failure)
        return Kind::None;
    if (std::dynamic_pointer_cast<BusConnectionFailure>(failure))
        return Kind::Bus;
    if (std::dynamic_pointer_cast<BridgeConnectionFailure>(failure))
        return Kind::Bridge;
    if (std::dynamic_pointer_cast<CanceledConnectionFailure>(failure))
        return Kind::Canceled;
    if (std::dynamic_pointer_cast<LostConnectionFailure>(failure))
        return Kind::Lost;
    // Any other failure type ends here. No test expects this value, so it shows up as a mismatch.
    return Kind::Condition;
}

// One fresh set of fakes for each connection, so that the counts start at zero. The connection is
// made separately, which lets a test script the fakes first and still read them after the
// connection is gone.
struct Fixture {
    Fixture()
    {
        bus = std::make_shared<ScriptedMessageBus>();
        observer = std::make_shared<RecordingObserver>();
        manager = std::make_shared<ScriptedConnectionManager>();
    }
    std::unique_ptr<Connection> make() { return std::make_unique<Connection>(bus, observer, manager); }
    LogCapture log;
    std::shared_ptr<ScriptedMessageBus> bus;
    std::shared_ptr<RecordingObserver> observer;
    std::shared_ptr<ScriptedConnectionManager> manager;
};

} // namespace

TEST(Connection, PhasesOfEachCourse)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> script;
        Kind result;
        int detail; // bus kind or bridge reason
        Calls calls;
        // Counted before the test itself closes anything: 0 where the bus never opened or the
        // connection still stands, 1 where an opened bus had to be closed again.
        int busCloses;
    };
    // In the third row the bus opens without error, but a loss reported meanwhile has made the
    // bridge invalid. That still counts as a bus failure, of kind 1, and the opened bus is closed.
    const std::vector<Case> cases = {
        {"success", [](Fixture&) {}, Kind::None, 0, {"phase 1", "phase 2", "phase 3", "phase 4", "connected"}, 0},
        {"bus fails",
         [](Fixture& f) { f.bus->openResult = BUS_OPEN_REFUSED; },
         Kind::Bus,
         0,
         {"phase 1", "phase 0", "disconnected"},
         0},
        {"bus opened with the bridge invalid",
         [](Fixture& f) { f.bus->duringOpen = [](IBusObserver* observer) { observer->onConnectionLost(); }; },
         Kind::Bus,
         1,
         {"phase 1", "phase 0", "disconnected"},
         1},
        {"adapter fails",
         [](Fixture& f) {
             // With no phase from the library before it fails, the failure is put down to the
             // adapter, reason 0.
             f.manager->openPhases = {};
             f.manager->openResult = false;
         },
         Kind::Bridge,
         0,
         {"phase 1", "phase 2", "phase 0", "disconnected"},
         1},
        {"vehicle fails",
         [](Fixture& f) {
             // The library gets past the adapter, seen as "phase 3", before it fails, which turns
             // the reason into 1.
             f.manager->openPhases = {obd::CONNECTION_PHASE_ADAPTER_INITIALIZED};
             f.manager->openResult = false;
         },
         Kind::Bridge,
         1,
         {"phase 1", "phase 2", "phase 3", "phase 0", "disconnected"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.script(f);
        auto connection = f.make();
        auto failure = connection->open(obd::DLP_ISO_15765_4_CAN_11BIT_500K);
        EXPECT_EQ(kindOf(failure), c.result);
        if (auto bus = std::dynamic_pointer_cast<BusConnectionFailure>(failure)) {
            EXPECT_EQ(bus->kind, c.detail);
            // Kind 1 comes only from the invalid bridge in this table, where the bus had no error
            // and so there is no text.
            EXPECT_EQ(bus->text, c.detail == 1 ? "" : "scripted error");
        }
        if (auto bridge = std::dynamic_pointer_cast<BridgeConnectionFailure>(failure)) {
            EXPECT_EQ(bridge->reason, c.detail);
        }
        EXPECT_EQ(f.observer->calls(), c.calls);
        EXPECT_EQ(f.bus->closes(), c.busCloses);
        if (c.result == Kind::None) {
            EXPECT_EQ(f.manager->protocol(), obd::DLP_ISO_15765_4_CAN_11BIT_500K);
            EXPECT_TRUE(f.manager->restore());
            // Closing: the library disconnects and reports 0, then the bus closes.
            connection->close();
            EXPECT_EQ(f.manager->closes(), 1);
            EXPECT_EQ(f.bus->closes(), 1);
            EXPECT_EQ(f.observer->calls().back(), "disconnected");
        }
        // Holds after a failure as well as after a close: the listener stays until the connection
        // is destroyed.
        EXPECT_EQ(f.manager->listenerCount(), 1u);
        connection.reset();
        EXPECT_EQ(f.manager->listenerCount(), 0u); // the bridge unregistered
    }
}

TEST(Connection, BusOpenResultsGiveTheKindAndText)
{
    struct Case {
        int result;
        int kind;
        std::string text;
    };
    // The kind is not the result number: 2 and 3 give 0, 4 gives 2, 5 gives 3, while 1 and 7 both
    // give 1. Result 4 leaves the text out of the failure, though the log line below still has it.
    const std::vector<Case> cases = {
        {1, 1, "scripted error"}, {2, 0, "scripted error"}, {3, 0, "scripted error"}, {4, 2, ""},
        {5, 3, "scripted error"}, {7, 1, "scripted error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Fixture f;
        f.bus->openResult = c.result;
        auto connection = f.make();
        auto failure = std::dynamic_pointer_cast<BusConnectionFailure>(connection->open(obd::DLP_AUTOMATIC));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.kind);
        EXPECT_EQ(failure->text, c.text);
        EXPECT_EQ(f.log.texts(vantrel::LOG_LEVEL_ERROR),
                  std::vector<std::string>{"Bus failure (" + std::to_string(c.result) + "): scripted error"});
        // After a bus failure the library must not be asked to connect at all.
        EXPECT_EQ(f.manager->opens(), 0);
    }
}

TEST(Connection, CloseDuringSetUpCancelsTheAttempt)
{
    Fixture f;
    f.manager->openPhases = {};
    // Holds the library's connect until the bridge turns invalid, so open can only return once the
    // close has taken effect. That is why open runs on a thread of its own.
    f.manager->waitForInvalid = true;
    auto connection = f.make();
    auto opened = std::async(std::launch::async, [&] { return connection->open(obd::DLP_AUTOMATIC); });
    ASSERT_TRUE(f.manager->waitForOpens(1, 5s));
    connection->close();
    EXPECT_EQ(kindOf(opened.get()), Kind::Canceled);
    EXPECT_EQ(f.observer->calls(), (Calls{"phase 1", "phase 2", "phase 0", "disconnected"}));
    EXPECT_EQ(f.manager->closes(), 0); // never connected: only invalidated
    // Only a lower bound, because close and the cancelled open run on two threads and the exact
    // number is left open.
    EXPECT_GE(f.bus->closes(), 1);
}

TEST(Connection, CloseWhileTheBusOpensCancelsTheAttempt)
{
    Fixture f;
    auto connection = f.make();
    f.bus->openResult = BUS_OPEN_FAILED;
    // Set after the connection exists, because the hook closes it. The close runs inside open on
    // the same thread, so open must not hold a plain mutex here that close also takes. The bus
    // then reports a failure too, but the cancel takes precedence.
    f.bus->duringOpen = [&](IBusObserver*) { connection->close(); };
    EXPECT_EQ(kindOf(connection->open(obd::DLP_AUTOMATIC)), Kind::Canceled);
    EXPECT_EQ(f.observer->calls(), (Calls{"phase 1", "phase 0", "disconnected"}));
}

TEST(Connection, LossDuringSetUpEndsAsLost)
{
    Fixture f;
    f.manager->openPhases = {obd::CONNECTION_PHASE_ADAPTER_INITIALIZED};
    f.manager->waitForInvalid = true;
    auto connection = f.make();
    auto opened = std::async(std::launch::async, [&] { return connection->open(obd::DLP_AUTOMATIC); });
    ASSERT_TRUE(f.manager->waitForOpens(1, 5s));
    // Waiting for phase 3 fixes the order of the calls; a loss before it could leave that phase
    // out of the list.
    ASSERT_TRUE(f.observer->waitFor("phase 3", 5s));
    connection->onConnectionLost(); // no phase change at the moment of the loss
    EXPECT_EQ(kindOf(opened.get()), Kind::Lost);
    // The list ends with "disconnected", not "lost": a link that breaks before the connection was
    // made is told only through the returned failure.
    EXPECT_EQ(f.observer->calls(), (Calls{"phase 1", "phase 2", "phase 3", "phase 0", "disconnected"}));
    EXPECT_EQ(f.bus->closes(), 1);
    EXPECT_EQ(f.log.count("onConnectionLost"), 1);
}

TEST(Connection, LossesFromBothThreadsWhileOpenReportOnce)
{
    Fixture f;
    auto connection = f.make();
    ASSERT_EQ(connection->open(obd::DLP_AUTOMATIC), nullptr);
    std::thread reader([&] { connection->onConnectionLost(); });
    std::thread writer([&] { connection->onConnectionLost(); });
    reader.join();
    writer.join();
    // The library repeating the phase that is set changes nothing.
    f.manager->phase(obd::CONNECTION_PHASE_CLOSED);
    EXPECT_EQ(f.observer->calls(), (Calls{"phase 1", "phase 2", "phase 3", "phase 4", "connected", "phase 0", "lost"}));
    // The owner closes the broken connection: the library's phase 0 is no news.
    connection->close();
    // The library still has to be closed after a loss, even though the observer hears nothing
    // more.
    EXPECT_EQ(f.manager->closes(), 1);
    EXPECT_EQ(f.observer->calls().size(), 7u);
    // Both losses are logged, but only the first changes the phase and reaches the observer.
    EXPECT_EQ(f.log.count("onConnectionLost"), 2);
}

TEST(Connection, ALinkThatBreaksWhileTheConnectionClosesIsNotLost)
{
    // The adapter goes away while the library puts it to rest: the user's
    // close is reported as a close, never as a lost link.
    Fixture f;
    auto connection = f.make();
    ASSERT_EQ(connection->open(obd::DLP_AUTOMATIC), nullptr);
    // The loss arrives on the closing thread, from inside the library's close, so a plain mutex
    // held across that call and needed by onConnectionLost would deadlock.
    f.manager->duringClose = [&] { connection->onConnectionLost(); };
    connection->close();
    EXPECT_EQ(f.observer->calls(),
              (Calls{"phase 1", "phase 2", "phase 3", "phase 4", "connected", "phase 0", "disconnected"}));
    EXPECT_EQ(f.bus->closes(), 1);
}

TEST(Connection, ACloseJustAfterTheLibraryConnectedIsNotLost)
{
    // close runs after the library's connect returned true but before open
    // recorded it: close only invalidates, so open must undo the library's
    // connection itself.
    Fixture f;
    auto connection = f.make();
    // Runs inside open, on the same thread, in the gap between the library's success and its
    // recording.
    connection->setAfterBridgeConnectHook([&] { connection->close(); });
    EXPECT_EQ(kindOf(connection->open(obd::DLP_AUTOMATIC)), Kind::Canceled);
    EXPECT_EQ(f.manager->closes(), 1); // the library connection was closed
    EXPECT_EQ(f.bus->closes(), 1);
    // "connected" stays in the list, since the library had reported its last phase before the
    // close came; phase 0 and "disconnected" follow it.
    EXPECT_EQ(f.observer->calls(),
              (Calls{"phase 1", "phase 2", "phase 3", "phase 4", "connected", "phase 0", "disconnected"}));
    connection->close(); // the owner's close finds nothing more to do
    EXPECT_EQ(f.manager->closes(), 1);
}

TEST(Connection, OpenRacingCloseAlwaysEndsClosed)
{
    for (int i = 0; i < 200; ++i) {
        Fixture f;
        auto connection = f.make();
        std::atomic<bool> go{false};
        // Written by the opener and read only after its join, so it needs no lock.
        std::shared_ptr<ConnectionFailure> failure;
        std::thread opener([&] {
            while (!go)
                std::this_thread::yield();
            failure = connection->open(obd::DLP_AUTOMATIC);
        });
        std::thread closer([&] {
            while (!go)
                std::this_thread::yield();
            // Two rounds in three delay the close by 0 to 49 microseconds to shift the meeting
            // point: round 7 waits 7, round 52 waits 2, round 9 does not wait.
            if (i % 3)
                std::this_thread::sleep_for(std::chrono::microseconds(i % 50));
            connection->close();
        });
        // Both threads spin on this flag, so that neither gets a head start from being created
        // first.
        go = true;
        opener.join();
        closer.join();
        // Either open won and close disconnected the library, or the attempt
        // ended cancelled: never a library left connected.
        auto calls = f.observer->calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "disconnected");
        // "connected" may be in the list although open returned a failure, when the close slipped
        // in after the library connected. In both cases the library must be closed exactly once,
        // not twice.
        if (kindOf(failure) == Kind::None || std::find(calls.begin(), calls.end(), "connected") != calls.end()) {
            EXPECT_EQ(f.manager->closes(), 1);
        }
    }
}
