// The connection status view model over the real connectivity manager, a
// scripted library and scripted buses: the state stream of an attempt, the
// progress rule, the target texts and every kind of failure.

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "pagefixture.h"
#include "pages/connection/connectionstatusviewmodel.h"
#include "qstringprinter.h"
#include "recordingsettings.h"
#include "scriptedconnectivity.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "statelog.h"
#include "transport/busresults.h"
#include "transport/connectionoptions.h"

using namespace torvane;
using namespace torvane::test;
using Entry = StateLog::Entry;

namespace {

// Searches the view model's child objects and takes the first timer that repeats, skipping
// single-shot ones. A second repeating timer there would make the pick depend on child order. Null
// when none repeats.
QTimer* progressTimer(ConnectionStatusViewModel& viewModel)
{
    for (QTimer* timer : viewModel.findChildren<QTimer*>()) {
        if (!timer->isSingleShot())
            return timer;
    }
    return nullptr;
}

// Fires the progress timer's timeout as its interval passing would.
void tick(ConnectionStatusViewModel& viewModel, int times)
{
    QTimer* timer = progressTimer(viewModel);
    ASSERT_NE(timer, nullptr);
    // The signal is raised inside the call, so no real time passes and directly connected slots
    // have run when tick() returns.
    for (int i = 0; i < times; ++i)
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

// Tests either drive a whole attempt with runAttempt() or emit single phases by hand with phase(),
// which needs neither a task nor an event loop.
class ConnectionStatusViewModelTest : public testing::Test {
protected:
    ConnectionStatusViewModelTest()
    {
        viewModel = std::make_unique<ConnectionStatusViewModel>(connectivity.obd(), connectivity.manager(),
                                                                connectivity.connectionOptions(), nullptr);
        log = std::make_unique<StateLog>(viewModel.get());
    }
    ~ConnectionStatusViewModelTest() override
    {
        // The signal connection belongs to the view model yet calls into the log. Both go back to
        // back with no event processing between them, so no queued state can reach a destroyed
        // log.
        log.reset();
        viewModel.reset();
        // An attempt can outlive its view model, so the pool is drained, for at most 10 seconds,
        // while the connectivity member is still alive; then whatever the tasks queued is
        // delivered.
        QThreadPool::globalInstance()->waitForDone(10000);
        PageFixture::processPendingEvents();
    }
    void phase(int value) { emit connectivity.manager()->connectionPhaseChanged(obd::ConnectionPhase(value)); }
    void runAttempt()
    {
        viewModel->connect();
        ASSERT_TRUE(PageFixture::processEventsUntil([&] { return log->ended(); }));
        // The watcher's finished comes after phase 4's Idle: let it land.
        QThreadPool::globalInstance()->waitForDone(10000);
        PageFixture::processPendingEvents();
    }

    // Members are built in this order and destroyed in reverse: the capture spans the whole life
    // of the connectivity, and the connectivity outlives the view model that was given its
    // pointers.
    LogCapture trace;
    ScriptedConnectivity connectivity;
    std::unique_ptr<ConnectionStatusViewModel> viewModel;
    std::unique_ptr<StateLog> log;
};

QString text(int id)
{
    return torvane::tr(id);
}

} // namespace

TEST_F(ConnectionStatusViewModelTest, SuccessfulAttemptStreamsEveryStepThenConnectedIdle)
{
    connectivity.library().setDevice(
        std::make_shared<ScriptedDevice>("ELM327 v1.5", "OBDII to RS232 Interpreter", "ISO 15765-4 (CAN 11/500)"));
    const QTime before = QTime::currentTime();
    runAttempt();
    const QTime after = QTime::currentTime();

    const auto& entries = log->entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().kind, StateLog::Connecting);
    EXPECT_EQ(entries.back().kind, StateLog::Idle);
    EXPECT_TRUE(entries.back().connected);

    const auto lines = log->lines();
    // Asserted rather than expected, because the five-element match also guards the reads of
    // lines[0] to lines[4].
    ASSERT_EQ(log->texts(),
              (std::vector<QString>{text(TXT_Initializing_connection), "Connected to 192.168.0.10:35000",
                                    "Detected ELM327 v1.5 interface", "Detected OBDII to RS232 Interpreter scantool",
                                    text(TXT_Connected_to_ECU)}));
    // Phase 1 sets exactly 0. The later values are lower bounds, as real ticks may have pushed the
    // progress past a step's floor of 15, 25 or 95; the two adapter lines share 25.
    EXPECT_EQ(lines[0].progress, 0);
    EXPECT_GE(lines[1].progress, 15);
    EXPECT_GE(lines[2].progress, 25);
    EXPECT_GE(lines[3].progress, 25);
    EXPECT_GE(lines[4].progress, 95);
    for (const Entry& line : lines) {
        EXPECT_GE(line.time.msecsSinceStartOfDay(), before.msecsSinceStartOfDay() - 1000);
        EXPECT_LE(line.time.msecsSinceStartOfDay(), after.msecsSinceStartOfDay() + 1000);
    }
    // Nothing but ticks between the steps, and one Idle at the end.
    for (std::size_t i = 1; i + 1 < entries.size(); ++i)
        EXPECT_TRUE(entries[i].kind == StateLog::Tick || entries[i].kind == StateLog::Line) << i;
    // The finished attempt stopped the progress timer; the poll timer never ran here.
    for (QTimer* timer : viewModel->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(connectivity.manager()->isConnected());
}

TEST_F(ConnectionStatusViewModelTest, TargetTextOfEachBus)
{
    struct Case {
        int bus;
        std::function<void(ConnectionOptions&)> set;
        QString line;
    };
    // The bus number chooses the device that the text is built from: 2 for TCP, 0 for Bluetooth, 1
    // for serial. Number 7 matches none of them, so the target stays empty and the line ends after
    // the prefix and its space.
    const std::vector<Case> cases = {
        {2, [](ConnectionOptions& o) { o.setTcpDevice(std::make_shared<TcpDeviceModel>("192.168.0.10", 35000)); },
         "Connected to 192.168.0.10:35000"},
        {0,
         [](ConnectionOptions& o) {
             o.setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:1D:A5:68:98:8B", 1));
         },
         "Connected to OBDII (00:1D:A5:68:98:8B)"},
        {1,
         [](ConnectionOptions& o) {
             o.setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", "FT232R USB UART"));
         },
         "Connected to FT232R USB UART (/dev/ttyUSB0)"},
        // Set by hand: no name, the port or address alone.
        {1,
         [](ConnectionOptions& o) { o.setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/pts/0", 0, 0, "")); },
         "Connected to /dev/pts/0"},
        {0,
         [](ConnectionOptions& o) {
             o.setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("", "00:1D:A5:68:98:8B", 1));
         },
         "Connected to 00:1D:A5:68:98:8B"},
        {7, [](ConnectionOptions&) {}, "Connected to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        // One log and one options object serve every case, so the previous line is dropped and the
        // bus and device are set before the phase that reads them.
        log->clear();
        connectivity.options()->setBus(c.bus);
        c.set(*connectivity.options());
        phase(obd::CONNECTION_PHASE_CONNECTING_BRIDGE);
        EXPECT_EQ(log->texts(), std::vector<QString>{c.line});
    }
}

TEST_F(ConnectionStatusViewModelTest, PhasesOnlyRaiseTheProgressAndTicksHaveNoLimit)
{
    // No event loop runs in this test, so the progress timer cannot fire by itself: only phase()
    // and tick() move the progress, and the exact counts hold.
    phase(obd::CONNECTION_PHASE_OPENING_TRANSPORT);
    tick(*viewModel, 20); // a slow bus: 6 s
    ASSERT_EQ(log->entries().back().kind, StateLog::Tick);
    EXPECT_EQ(log->entries().back().progress, 20);
    phase(obd::CONNECTION_PHASE_CONNECTING_BRIDGE);
    ASSERT_EQ(log->lines().size(), 2u);
    EXPECT_EQ(log->lines()[1].progress, 20); // not lowered to 15

    // Phase 3 with no adapter left in the library: raised, no lines.
    phase(obd::CONNECTION_PHASE_ADAPTER_INITIALIZED);
    EXPECT_EQ(log->lines().size(), 2u);
    // The raise emitted no line, so the next tick reveals it: 20 is lifted to the floor of 25, and
    // one tick makes 26.
    tick(*viewModel, 1);
    EXPECT_EQ(log->entries().back().progress, 26);

    // A value that is no phase changes nothing.
    const std::size_t before = log->entries().size();
    phase(7);
    phase(-1);
    // Counting entries and not lines shows that not even a tick was emitted.
    EXPECT_EQ(log->entries().size(), before);

    // A new attempt's phase 1 starts again at 0; 40 s without news go past 100.
    phase(obd::CONNECTION_PHASE_OPENING_TRANSPORT);
    EXPECT_EQ(log->lines().back().progress, 0);
    tick(*viewModel, 133);
    EXPECT_EQ(log->entries().back().progress, 133);

    phase(obd::CONNECTION_PHASE_VEHICLE_CONNECTED);
    // The floor of 95 leaves 133 alone, and this one phase brings both the last line and the
    // connected Idle before the call returns.
    EXPECT_EQ(log->lines().back().progress, 133);
    EXPECT_EQ(log->lines().back().text, text(TXT_Connected_to_ECU));
    EXPECT_TRUE(log->ended());
    EXPECT_TRUE(log->entries().back().connected);
}

TEST_F(ConnectionStatusViewModelTest, EachFailureExplainsItselfAndEndsDisconnected)
{
    // Derives straight from the base and is local to this test, so it matches none of the failure
    // types the view model can know.
    class StrangeFailure : public ConnectionFailure {};
    struct Case {
        const char* name;
        std::shared_ptr<ConnectionFailure> failure;
        std::vector<QString> lines;
        std::vector<std::string> fatal;
    };
    const QString check = text(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle);
    // Silence comes in two forms: bridge code 2 shows and logs nothing, while an unrecognised type
    // shows nothing but logs a fatal message. An empty bus error still gets its parentheses.
    const std::vector<Case> cases = {
        {"bus",
         std::make_shared<BusConnectionFailure>(0, "Connection refused (111)"),
         {"Failed to connect (Connection refused (111))", check},
         {}},
        {"bus, invalidated", std::make_shared<BusConnectionFailure>(1, ""), {"Failed to connect ()", check}, {}},
        {"bridge 0",
         std::make_shared<BridgeConnectionFailure>(0),
         {text(TXT_Failed_to_initialize_the_adapter), text(TXT_Check_the_adapter_compatibility)},
         {}},
        {"bridge 1",
         std::make_shared<BridgeConnectionFailure>(1),
         {text(TXT_Failed_to_connect_to_the_ECU), text(TXT_Turn_the_ignition_to_the_ON_position_and_try_again)},
         {}},
        {"bridge 2", std::make_shared<BridgeConnectionFailure>(2), {}, {}},
        {"lost", std::make_shared<LostConnectionFailure>(), {"Connection lost"}, {}},
        {"cancelled", std::make_shared<CanceledConnectionFailure>(), {text(TXT_Disconnected)}, {}},
        {"condition", std::make_shared<ConditionFailure>(), {text(TXT_Failed_to_connect), check}, {"NOT implemented"}},
        {"unknown", std::make_shared<StrangeFailure>(), {}, {"Unknown connection failure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionStatusViewModel model(connectivity.obd(), connectivity.manager(), connectivity.connectionOptions(),
                                        nullptr);
        StateLog states(&model);
        auto failure = c.failure;
        // The task replaces the real attempt, and its return value is the outcome. No phase is
        // emitted, so the texts are the failure's own, without the initializing line. Capturing by
        // value gives the task its own reference to the failure.
        model.setConnectTask([failure](const std::shared_ptr<ConnectivityManager>&) { return failure; });
        // The capture is shared by the cases; clearing it here confines the fatal check to this
        // one.
        trace.clear();
        model.connect();
        ASSERT_TRUE(PageFixture::processEventsUntil([&] { return states.ended(); }));
        EXPECT_EQ(states.texts(), c.lines);
        EXPECT_FALSE(states.entries().back().connected);
        EXPECT_EQ(trace.texts(vantrel::LOG_LEVEL_FATAL), c.fatal);
        EXPECT_FALSE(progressTimer(model)->isActive());
    }
}

TEST_F(ConnectionStatusViewModelTest, SecondAttemptWhileConnectedIsRefusedWithReasons)
{
    runAttempt();
    ASSERT_TRUE(connectivity.manager()->isConnected());

    ConnectionStatusViewModel second(connectivity.obd(), connectivity.manager(), connectivity.connectionOptions(),
                                     nullptr);
    StateLog states(&second);
    second.connect();
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return states.ended(); }));
    // There is no initializing line, as the refusal comes before phase 1. The texts and the logged
    // message match the condition failure in the table above.
    EXPECT_EQ(states.texts(), (std::vector<QString>{
                                  text(TXT_Failed_to_connect),
                                  text(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle)}));
    // Idle carries this attempt's outcome, not the state of the manager, which is still connected.
    EXPECT_FALSE(states.entries().back().connected);
    EXPECT_EQ(trace.count("NOT implemented"), 1);
    EXPECT_TRUE(connectivity.manager()->isConnected()); // the held connection is untouched
}

TEST_F(ConnectionStatusViewModelTest, RefusedBusShowsTheBusText)
{
    // The error text of the refused bus ends up between the parentheses of the expected line.
    // Phase 2 is not reached, so no connected line appears.
    connectivity.scriptBus = [](ScriptedMessageBus& bus) {
        bus.openResult = BUS_OPEN_REFUSED;
        bus.error = "Connection refused (111)";
    };
    runAttempt();
    EXPECT_EQ(log->texts(), (std::vector<QString>{
                                text(TXT_Initializing_connection), "Failed to connect (Connection refused (111))",
                                text(TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle)}));
    EXPECT_FALSE(log->entries().back().connected);
}

TEST_F(ConnectionStatusViewModelTest, CancelDuringAdapterInitialisationEndsDisconnected)
{
    connectivity.library().openPhases = {};
    connectivity.library().waitForInvalid = true; // the adapter never answers
    viewModel->connect();
    // Waits until the open has begun, so cancel() meets a running attempt and not one still
    // queued.
    ASSERT_TRUE(connectivity.library().waitForOpens(1, std::chrono::seconds(5)));
    viewModel->cancel();
    ASSERT_TRUE(PageFixture::processEventsUntil([&] { return log->ended(); }));
    EXPECT_EQ(log->texts().back(), text(TXT_Disconnected));
    EXPECT_FALSE(log->entries().back().connected);
    EXPECT_FALSE(connectivity.manager()->isConnected());
}

TEST_F(ConnectionStatusViewModelTest, ViewModelGoneBeforeTheTaskEndsGetsNothingAndTheAttemptRunsOn)
{
    std::atomic<bool> release{false};
    connectivity.library().duringOpen = [&] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    viewModel->connect();
    ASSERT_TRUE(connectivity.library().waitForOpens(1, std::chrono::seconds(5)));
    // Saved before the log goes; a count above zero proves that states did arrive while the view
    // model lived.
    const std::size_t seen = log->entries().size();
    log.reset();
    viewModel.reset();
    // Released only once the view model is gone, so the end of the attempt finds no receiver.
    release = true;
    // Drained while release, which the hook holds by reference, is still in scope. Processing
    // events afterwards delivers anything the task queued, so a call into the destroyed view model
    // would surface here.
    QThreadPool::globalInstance()->waitForDone(10000);
    PageFixture::processPendingEvents();
    EXPECT_GT(seen, 0u);
    EXPECT_TRUE(connectivity.manager()->isConnected()); // only cancel stops an attempt
}
