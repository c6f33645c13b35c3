// The vehicle manager over the OBD library's real facade, connected to the
// simulated car in process: the car is recognised by its VIN (set by each
// test), the chosen profile's values reach the library's settings, the
// connection's close stamps and stores the profile, and the manager's own
// operations keep the list, the store and the current vehicle in step.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/tracelogger.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/link/databridge.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "recordingsettings.h"
#include "scenario.h"
#include "services/constants.h"
#include "services/vehicles/vehiclemanager.h"
#include "services/vehicles/vehiclesettings.h"
#include "simulator.h"
#include "waituntil.h"

namespace torvane {
namespace {

using Journal = std::vector<std::string>;

// A VIN whose 10th character gives 2015 (the 7th is a letter).
const std::string kVin = "WVWZZZAUZFP123456";

// The shipped petrol car with the given VIN on its engine ECU; without a VIN
// when the text is empty (the car then reports info type 02 unsupported).
elmsim::Scenario petrolCar(const std::string& vin)
{
    QFile file(QString::fromStdString(elmsim::Scenario::directory() + "/petrol_can.json"));
    // If the file cannot be opened the car is loaded by name instead, and the given VIN is then
    // not applied.
    if (!file.open(QIODevice::ReadOnly))
        return elmsim::Scenario::load("petrol_can");
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject vehicle = root[QStringLiteral("vehicle")].toObject();
    QJsonArray ecus = vehicle[QStringLiteral("ecus")].toArray();
    QJsonObject ecu = ecus[0].toObject();
    QJsonObject info = ecu[QStringLiteral("info")].toObject();
    if (vin.empty())
        info.remove(QStringLiteral("vin"));
    else
        info[QStringLiteral("vin")] = QString::fromStdString(vin);
    // The JSON objects and arrays taken out above are copies, so a change has to be written back
    // level by level from the inside out: info, ECU, ECU list, vehicle, root. Leaving out one step
    // would lose the VIN.
    ecu[QStringLiteral("info")] = info;
    ecus[0] = ecu;
    vehicle[QStringLiteral("ecus")] = ecus;
    root[QStringLiteral("vehicle")] = vehicle;
    return elmsim::Scenario::fromJson(QJsonDocument(root).toJson().toStdString());
}

// The profile store, with every call written to the journal before it runs.
class JournalingStore : public IVehicleSettings {
public:
    JournalingStore(std::shared_ptr<IVehicleSettings> store, Journal& journal)
        : m_store(std::move(store))
        , m_journal(journal)
    {
    }
    void storeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle) override
    {
        // The entry goes in before the call is passed on, and events land in the same journal, so
        // a test can compare the order of store calls and events in one list.
        m_journal.push_back("store " + vehicle->id());
        m_store->storeVehicle(vehicle);
    }
    void removeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle) override
    {
        m_journal.push_back("remove " + vehicle->id());
        m_store->removeVehicle(vehicle);
    }
    // Reading leaves no entry; tests that expect an exact journal need not count how often the
    // list is loaded.
    std::vector<std::shared_ptr<VehicleDescriptor>> vehicles() override { return m_store->vehicles(); }

private:
    std::shared_ptr<IVehicleSettings> m_store;
    Journal& m_journal;
};

// Keeps the events twice: as text in the shared journal, for their order against store calls, and
// as values in its own list, which tests can clear or count separately.
class EventLog : public vantrel::IEventListener<VehicleManagerEvent> {
public:
    explicit EventLog(Journal& journal)
        : m_journal(journal)
    {
    }
    void onEvent(const VehicleManagerEvent& event) override
    {
        m_journal.push_back(event == VehicleChanged ? "changed" : "unknown");
        events.push_back(event);
        // Once an event arrives on another thread the flag stays false, so a single check at the
        // end of a test covers all events before it.
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    std::vector<VehicleManagerEvent> events;
    bool onGuiThread = true;

private:
    Journal& m_journal;
};

class SettingsEvents : public vantrel::IEventListener<obd::TorvaneSettingsEvent> {
public:
    // Events are kept as plain ints so that they compare directly with lists of the library's
    // constants.
    void onEvent(const obd::TorvaneSettingsEvent& event) override { events.push_back(static_cast<int>(event)); }
    std::vector<int> events;
};

// Turns the GUI thread's event loop until the condition holds (at most 10 s).
template <typename Condition>
bool turnLoopUntil(Condition condition)
{
    return torvane::test::waitUntil(condition, 10000);
}

// Lets every VIN read end and every queued callback run.
void settle()
{
    // The order matters: the pool has to finish first, so that what its reads post is already
    // queued when the loop turns. Several passes catch callbacks queued by other callbacks, and
    // deferred deletions are sent explicitly because processEvents() leaves them waiting.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool managerNeverConnected(const obd::CDateTime& value)
{
    return value.year() + value.month() + value.day() + value.hour() + value.minute() + value.second() == 0;
}

// Joins the real library facade, a simulated car and a manager whose profiles live in memory. The
// library's settings and the profile store are separate objects, so a test can tell a value
// applied to the library from one that was stored. A test calls start() before it connects,
// because only then is there a manager to answer.
class VehicleManagerTest : public ::testing::Test {
protected:
    VehicleManagerTest()
        : librarySettings(std::make_shared<obd::test::MemorySettings>())
        , facade(obd::ObdTorvaneBuilder::create(librarySettings))
        , profileFile(std::make_shared<test::RecordingSettings>())
        , events(journal)
    {
        facade->settings()->addListener(&settingsEvents);
    }

    ~VehicleManagerTest() override
    {
        // Teardown closes the connection while the simulator is still attached, then drops the
        // manager, and only then lets the queued callbacks run, so that they find their owner
        // gone. The simulator is detached after the pool has finished its reads. Both guards are
        // needed, since a test may have closed the connection or destroyed the manager itself.
        if (facade->connectionManager()->isConnected())
            facade->connectionManager()->closeConnection();
        if (manager)
            manager->removeListener(&events);
        manager.reset();
        settle();
        if (sim)
            sim->detach();
        // The facade is declared before the listener and so is destroyed after it; without this
        // call it would keep a pointer to a dead object.
        facade->settings()->removeListener(&settingsEvents);
    }

    // The manager over a store that holds these profiles (in this order).
    void start(const std::vector<std::shared_ptr<VehicleDescriptor>>& profiles = {})
    {
        {
            // The profiles are written through the real store class, so the memory holds them in
            // the layout that the manager's own store reads back. The seed bypasses the journal,
            // and its recorded writes are cleared below, so tests begin with both empty.
            VehicleSettings seed(profileFile);
            for (const auto& profile : profiles)
                seed.storeVehicle(profile);
        }
        profileFile->clearWrites();
        auto store = std::make_shared<JournalingStore>(std::make_shared<VehicleSettings>(profileFile), journal);
        manager = std::make_unique<VehicleManager>(store, facade);
        manager->addListener(&events);
    }

    bool connect(const elmsim::Scenario& car)
    {
        sim = std::make_unique<elmsim::Simulator>(car);
        bridge = std::make_shared<obd::DataBridge>();
        sim->attach(bridge);
        // The result only says whether the connection opened. The manager's reaction is queued for
        // the GUI thread, so a test must turn the event loop before it looks at events or the
        // current vehicle.
        return facade->connectionManager()->openConnection(bridge, obd::DLP_AUTOMATIC, false);
    }

    void disconnect() { facade->connectionManager()->closeConnection(); }

    bool sent(const std::string& command) const
    {
        const std::vector<std::string> commands = sim->commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    std::vector<std::string> vehicleIds()
    {
        std::vector<std::string> ids;
        // The manager appends to the list it is given, hence the fresh one for each call.
        manager->vehicleIds(ids);
        return ids;
    }

    // The defaults match those of a record built from texts alone, so a test names only the values
    // it cares about. The plate doubles as the id: profile("A-1", "VINA") is found as A-1 and
    // named "Car A-1".
    static std::shared_ptr<VehicleDescriptor> profile(const std::string& plate, const std::string& vin,
                                                      int fuelType = 0, float factor = 1.0f, int efficiency = 85,
                                                      float displacement = 2.0f, int weight = 1500)
    {
        return std::make_shared<VehicleDescriptor>("Car " + plate, plate, vin, "", "", fuelType, factor, efficiency,
                                                   displacement, weight);
    }

    std::shared_ptr<obd::test::MemorySettings> librarySettings;
    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<test::RecordingSettings> profileFile;
    // Declared before the event log and the manager because both write to it by reference, the
    // manager through its store; it must be built first and destroyed last.
    Journal journal;
    EventLog events;
    SettingsEvents settingsEvents;
    std::unique_ptr<elmsim::Simulator> sim;
    std::shared_ptr<obd::DataBridge> bridge;
    std::unique_ptr<VehicleManager> manager;
};

TEST_F(VehicleManagerTest, RecognisesTheFirstProfileWithTheVinAndStampsItAtClose)
{
    // F-1 and S-2 share the car's VIN, and F-1 comes first, so it is the one to be chosen. Its
    // five numbers all differ from the defaults, which makes each applied value visible in the
    // library.
    start({profile("O-1", "OTHERVIN"), profile("F-1", kVin, 2, 1.1f, 90, 1.6f, 1300), profile("S-2", kVin, 1)});
    const unsigned before = obd::CDateTime::currentDateTime().toSeconds();
    // The library opens and closes on a thread of its own, as a connection
    // attempt does on the pool; the manager answers on the GUI thread.
    bool opened = false;
    std::thread([&] { opened = connect(petrolCar(kVin)); }).join();
    ASSERT_TRUE(opened);
    // Taken before the close, so the two times enclose the opening. The stamp written at the close
    // must lie between them, which means it holds the time of connecting, not of disconnecting.
    const unsigned after = obd::CDateTime::currentDateTime().toSeconds();
    ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
    settle();

    EXPECT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleChanged}));
    EXPECT_EQ(manager->currentVehicleId(), "F-1");
    const std::shared_ptr<obd::ITorvaneSettings> library = facade->settings();
    EXPECT_TRUE(library->fuelTypeOverride());
    EXPECT_EQ(library->ignitionType(), obd::IGNITION_COMPRESSION);
    EXPECT_FLOAT_EQ(library->fuelCorrectionFactor(), 1.1f);
    EXPECT_EQ(library->volumetricEfficiency(), 90);
    EXPECT_FLOAT_EQ(library->engineDisplacement(), 1.6f);
    EXPECT_EQ(library->vehicleWeight(), 1300);
    // While connected, the new-vehicle id gives a record filled from the car itself, even though a
    // stored profile was recognised. It has no plate yet, so its id is empty.
    const auto connected = manager->getVehicle(kNewVehicle);
    EXPECT_EQ(connected->vin(), kVin);
    EXPECT_EQ(connected->modelYear(), "2015");
    EXPECT_EQ(connected->id(), "");
    EXPECT_FALSE(manager->standardDescription().empty());

    std::thread([&] { disconnect(); }).join();
    ASSERT_TRUE(turnLoopUntil([&] { return events.events.size() == 2; }));
    settle();
    EXPECT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleChanged, VehicleChanged}));
    EXPECT_TRUE(events.onGuiThread);
    EXPECT_EQ(manager->currentVehicleId(), "");
    // Storing at the close moves the profile to the end: O-1, F-1, S-2 becomes O-1, S-2, F-1. That
    // is why its keys are found under vehicles/3 below.
    EXPECT_EQ(vehicleIds(), (std::vector<std::string>{"O-1", "S-2", "F-1"}));
    const std::shared_ptr<VehicleDescriptor> first = manager->getVehicle("F-1");
    const unsigned stamp = first->lastConnected().toSeconds();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_TRUE(managerNeverConnected(manager->getVehicle("S-2")->lastConnected()));
    // The first "changed" is the recognition. At the close the profile is stored before the second
    // event, so a listener reacting to that event finds the stamp already saved.
    EXPECT_EQ(journal, (Journal{"changed", "store F-1", "changed"}));
    // Written through to the settings store at once.
    EXPECT_EQ(profileFile->value("vehicles/3/licenseplate"), "F-1");
    // The time is stored as its number of seconds in decimal text, the same value that toSeconds()
    // gives.
    EXPECT_EQ(profileFile->value("vehicles/3/lastconnected"), std::to_string(stamp));
    EXPECT_EQ(manager->getVehicle(kNewVehicle)->vin(), "") << "closed: a fresh record";
}

// Quitting while connected (the window closed, a quit signal, the session
// ending) ends the event loop before the connection's close is handled.
TEST_F(VehicleManagerTest, TheEventLoopEndingWhileConnectedStoresTheProfileItsConnection)
{
    // F-1 starts first of two, so finding it in slot 2 afterwards proves that it was really stored
    // again and moved last.
    start({profile("F-1", kVin), profile("O-1", "OTHERVIN")});
    const unsigned before = obd::CDateTime::currentDateTime().toSeconds();
    ASSERT_TRUE(connect(petrolCar(kVin)));
    const unsigned after = obd::CDateTime::currentDateTime().toSeconds();
    ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
    settle();
    ASSERT_EQ(manager->currentVehicleId(), "F-1");

    // The zero timer fires only when exec() runs the loop. Calling exit() directly at this point
    // would do nothing, as no loop is running yet, and exec() would not return.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    // There is no second "changed" here: the connection is still open when the loop ends, so only
    // the store is written.
    EXPECT_EQ(journal, (Journal{"changed", "store F-1"}));
    EXPECT_EQ(profileFile->value("vehicles/2/licenseplate"), "F-1");
    const std::string stored = profileFile->value("vehicles/2/lastconnected");
    // The marker for a missing key is not a number and std::stoul would throw on it, so the test
    // stops here if nothing was stored.
    ASSERT_NE(stored, "<absent>");
    EXPECT_GE(std::stoul(stored), before);
    EXPECT_LE(std::stoul(stored), after);

    // Without a connection the loop's end stores nothing.
    disconnect();
    // The close just made stores and fires as usual. It has to be handled and its entries cleared
    // first, or they would be mistaken for the effect of the second loop's end.
    settle();
    journal.clear();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(journal, Journal{});
}

TEST_F(VehicleManagerTest, DeferredDeletionsSentAsTheConnectionOpensLoseNoIdentification)
{
    start({profile("F-1", kVin)});
    bool opened = false;
    std::thread([&] { opened = connect(petrolCar(kVin)); }).join();
    ASSERT_TRUE(opened);
    // The opening's callback still waits for the GUI thread when deferred
    // deletions are sent on their own (as QTest::qWait and the page tests do).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The identification can only come from the callback queued before the deletions were sent.
    // Had that callback been deleted with them, no event would ever arrive and this wait would run
    // out.
    ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
    EXPECT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleChanged}));
    EXPECT_EQ(manager->currentVehicleId(), "F-1");
}

TEST_F(VehicleManagerTest, UnknownVinIsOfferedAsNewVehicle)
{
    start({profile("O-1", "OTHERVIN")});
    ASSERT_TRUE(connect(petrolCar(kVin)));
    ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
    settle();
    // A VIN that no profile has gives the unknown event instead of the changed one, and no profile
    // becomes current.
    EXPECT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleUnknown}));
    EXPECT_EQ(manager->currentVehicleId(), "");
    const auto offered = manager->getVehicle(kNewVehicle);
    EXPECT_EQ(offered->vin(), kVin);
    EXPECT_EQ(offered->modelYear(), "2015");
    EXPECT_EQ(offered->name() + offered->licensePlate() + offered->avatar(), "");
    EXPECT_EQ(offered->fuelType(), 0);
    EXPECT_EQ(offered->curbWeight(), 1500);
    EXPECT_EQ(vehicleIds(), (std::vector<std::string>{"O-1"})) << "offered, not stored";

    disconnect();
    ASSERT_TRUE(turnLoopUntil([&] { return events.events.size() == 2; }));
    EXPECT_EQ(events.events[1], VehicleChanged) << "also when no profile was current";
    // The missing "store" entry shows that a close without a current profile writes nothing,
    // although the event still fires.
    EXPECT_EQ(journal, (Journal{"unknown", "changed"})) << "no profile stored";
    EXPECT_TRUE(managerNeverConnected(manager->getVehicle("O-1")->lastConnected()));
}

TEST_F(VehicleManagerTest, VehicleWithoutReadableVinIsUnknown)
{
    struct Case {
        const char* what;
        std::string vin;
        bool noData;
    };
    // Two ways to end without a VIN: the car does not offer it, so 0902 is never sent, or it is
    // sent and answered with NO DATA.
    for (const Case& c : {Case{"no VIN support", "", false}, Case{"NO DATA on 0902", kVin, true}}) {
        SCOPED_TRACE(c.what);
        events.events.clear();
        journal.clear();
        // The manager is kept for the second round, which therefore also shows that a reconnect
        // after an unknown vehicle starts afresh. The logs are cleared above so that each round
        // counts from zero.
        if (!manager)
            start({profile("E-1", "")});
        elmsim::Scenario car = petrolCar(c.vin);
        ASSERT_TRUE(connect(car));
        // Adding the fault after connecting is early enough, because the VIN is read only once the
        // opening's callback has run, and the loop does not turn until the next step.
        if (c.noData)
            sim->addFault({"0902", elmsim::FaultKind::NoData});
        ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
        settle();
        EXPECT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleUnknown}));
        EXPECT_EQ(sent("0902"), c.noData) << "the VIN is asked for only when the car supports it";
        // The stored profile E-1 has an empty VIN too, so a plain comparison of texts would
        // wrongly match it.
        EXPECT_EQ(manager->currentVehicleId(), "") << "an empty VIN matches no profile, not even one without a VIN";
        const auto offered = manager->getVehicle(kNewVehicle);
        EXPECT_EQ(offered->vin(), "");
        EXPECT_EQ(offered->modelYear(), "");
        disconnect();
        ASSERT_TRUE(turnLoopUntil([&] { return events.events.size() == 2; }));
        sim->detach();
    }
}

TEST_F(VehicleManagerTest, VinArrivingAfterItsConnectionClosedChangesNothing)
{
    start({profile("F-1", kVin)});
    ASSERT_TRUE(connect(petrolCar(kVin)));
    // The delay keeps the read under way long enough for the connection to close in the middle of
    // it.
    sim->setLatency("0902", 100);
    // The opening runs and starts the VIN read on the pool.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The watcher is a child of the manager while a read runs, which gives the test a handle on
    // the read without access to the manager's internals.
    auto* watcher = manager->findChild<QFutureWatcher<std::string>*>();
    ASSERT_NE(watcher, nullptr);
    QDeadlineTimer deadline(10000);
    // Waits by sleeping, not by turning the loop, so that nothing else is handled on the GUI
    // thread before the close is queued.
    while (!sent("0902") && !deadline.hasExpired())
        QThread::msleep(1);
    // The connection closes while the adapter is still answering 0902; the
    // close is handled first, the VIN's result afterwards.
    disconnect();
    // Blocks until the read has ended, again without turning the loop. The close is already queued
    // by now, so the next step delivers it first and the late result finds its connection gone.
    watcher->future().waitForFinished();
    EXPECT_TRUE(sent("0902"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleChanged}));
    settle();

    EXPECT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleChanged})) << "the late VIN fired nothing";
    EXPECT_EQ(manager->currentVehicleId(), "");
    EXPECT_TRUE(settingsEvents.events.empty()) << "no profile was applied";
    EXPECT_EQ(journal, (Journal{"changed"}));
    EXPECT_EQ(manager->findChild<QFutureWatcher<std::string>*>(), nullptr) << "the watcher is gone";

    // The next connection is recognised as usual.
    ASSERT_TRUE(connect(petrolCar(kVin)));
    ASSERT_TRUE(turnLoopUntil([&] { return events.events.size() == 2; }));
    // Events now number two, the close of the first connection and this recognition, so the
    // dropped result left nothing behind that blocks a new read.
    EXPECT_EQ(events.events[1], VehicleChanged);
    EXPECT_EQ(manager->currentVehicleId(), "F-1");
}

TEST_F(VehicleManagerTest, DestroyedWithACallbackQueuedSkipsIt)
{
    start({profile("F-1", kVin)});
    ASSERT_TRUE(connect(petrolCar(kVin)));
    ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
    settle();
    // The close is now queued but not handled, since the loop has not turned. Destroying the
    // manager next leaves the queued function without an owner.
    disconnect(); // posts the close
    manager->removeListener(&events);
    manager.reset();
    obd::test::LogCapture log;
    settle();
    // Exactly one message: the close was the only function still waiting, and it was skipped
    // instead of running on the destroyed manager.
    EXPECT_EQ(log.count("Context function already out of scope"), 1);
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(journal, (Journal{"changed"})) << "the dead manager stored nothing";
}

TEST_F(VehicleManagerTest, GetVehicleHandsOutStoredRecordsOrFreshOnes)
{
    start({profile("A-1", "VINA"), profile("", "")});
    const auto stored = manager->getVehicle("A-1");
    EXPECT_EQ(stored, manager->getVehicle("A-1")) << "the stored record itself";
    // Changed without saving. Because the manager hands out the shared record, the next lookup
    // sees the new graph at once.
    stored->setGraph({{0x7E8, {120}}});
    VehicleDescriptor::UidMap graph;
    manager->getVehicle("A-1")->graph(graph);
    EXPECT_EQ(graph, (VehicleDescriptor::UidMap{{0x7E8, {120}}}));

    // Three ids without a stored profile: one unknown, one differing only in case, so ids are
    // case-sensitive, and the new-vehicle id while no car is connected. Each gives an empty
    // record, never null.
    for (const std::string& id : {std::string("nope"), std::string("a-1"), kNewVehicle}) {
        const auto fresh = manager->getVehicle(id);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->id() + fresh->name() + fresh->vin() + fresh->modelYear() + fresh->avatar(), "") << id;
        EXPECT_FLOAT_EQ(fresh->engineDisplacement(), 2.0f);
    }
    std::vector<std::string> ids{"kept"};
    manager->vehicleIds(ids);
    // The nameless profile is loaded but not listed, and the entry already in the caller's list
    // stays in front.
    EXPECT_EQ(ids, (std::vector<std::string>{"kept", "A-1"})) << "appended, the empty id left out";
}

TEST_F(VehicleManagerTest, SavingMovesTheProfileLastAndAppliesOnlyWhenAsked)
{
    start({profile("A-1", "VINA", 1), profile("B-2", "VINB", 2, 1.2f, 80, 3.0f, 2000)});
    manager->selectVehicle("B-2");
    ASSERT_EQ(events.events, (std::vector<VehicleManagerEvent>{VehicleChanged}));
    // Selecting B-2 has already applied its values, so these events are dropped to count only
    // those caused by saving.
    settingsEvents.events.clear();
    journal.clear();

    // Not current: stored and moved, nothing applied even when asked.
    manager->saveVehicle(profile("A-1", "VINA", 2, 0.9f), true);
    EXPECT_EQ(vehicleIds(), (std::vector<std::string>{"B-2", "A-1"}));
    EXPECT_TRUE(settingsEvents.events.empty());

    // Current, apply false: the library is not touched.
    const auto edited = profile("B-2", "VINB", 1, 1.3f, 70, 2.5f, 1800);
    manager->saveVehicle(edited, false);
    EXPECT_EQ(vehicleIds(), (std::vector<std::string>{"A-1", "B-2"}));
    EXPECT_TRUE(settingsEvents.events.empty());
    EXPECT_EQ(manager->getVehicle("B-2"), edited);
    // The library still has 1.2 from the selection although the stored record now says 1.3; saving
    // and applying are separate.
    EXPECT_FLOAT_EQ(facade->settings()->fuelCorrectionFactor(), 1.2f);

    // Current, apply true: every value goes to the library, in order.
    manager->saveVehicle(edited, true);
    EXPECT_EQ(settingsEvents.events,
              (std::vector<int>{obd::SETTINGS_FUEL_TYPE_OVERRIDE, obd::SETTINGS_IGNITION_TYPE,
                                obd::SETTINGS_FUEL_CORRECTION_FACTOR, obd::SETTINGS_VOLUMETRIC_EFFICIENCY,
                                obd::SETTINGS_ENGINE_DISPLACEMENT, obd::SETTINGS_VEHICLE_WEIGHT}));
    EXPECT_FLOAT_EQ(facade->settings()->fuelCorrectionFactor(), 1.3f);
    EXPECT_EQ(facade->settings()->vehicleWeight(), 1800);

    EXPECT_EQ(manager->currentVehicleId(), "B-2") << "saving never changes the current profile";
    EXPECT_EQ(events.events.size(), 1u) << "saving fires nothing";
    EXPECT_EQ(journal, (Journal{"store A-1", "store B-2", "store B-2"}));
    // The factor is stored as a whole number of hundredths: 1.3 becomes 130. B-2 was saved last,
    // so it sits in slot 2.
    EXPECT_EQ(profileFile->value("vehicles/2/fuelcorrectionfactor"), "130");
}

TEST_F(VehicleManagerTest, RemovingTheCurrentProfileClearsItBeforeTheStoreRemovesIt)
{
    start({profile("A-1", "VINA"), profile("B-2", "VINB")});
    manager->selectVehicle("A-1");
    journal.clear();

    manager->removeVehicle("B-2");
    EXPECT_EQ(journal, (Journal{"remove B-2"})) << "another profile: no event";
    manager->removeVehicle("A-1");
    // The event comes before the store's removal, so listeners are told while the profile is still
    // in the store, with the current id already cleared.
    EXPECT_EQ(journal, (Journal{"remove B-2", "changed", "remove A-1"}));
    EXPECT_EQ(manager->currentVehicleId(), "");
    EXPECT_TRUE(vehicleIds().empty());
    EXPECT_EQ(profileFile->value("vehicles/size"), "0");

    // The empty id is the id of "no current vehicle".
    journal.clear();
    // The empty id equals the current id when nothing is selected, so it goes through the same
    // clearing and fires an event, but no profile is found to remove. An unknown id matches
    // neither and does nothing.
    manager->removeVehicle("");
    manager->removeVehicle("unknown");
    EXPECT_EQ(journal, (Journal{"changed"}));
    manager->selectVehicle("");
    manager->selectVehicle("unknown");
    EXPECT_EQ(journal, (Journal{"changed"}));
}

TEST_F(VehicleManagerTest, FuelTypeSetsTheOverrideAndIgnition)
{
    start({profile("D-1", "", 2), profile("G-1", "", 1), profile("X-1", "", 0)});
    const std::shared_ptr<obd::ITorvaneSettings> library = facade->settings();

    manager->selectVehicle("D-1");
    EXPECT_TRUE(library->fuelTypeOverride());
    EXPECT_EQ(library->ignitionType(), obd::IGNITION_COMPRESSION);

    manager->selectVehicle("G-1");
    EXPECT_TRUE(library->fuelTypeOverride());
    EXPECT_EQ(library->ignitionType(), obd::IGNITION_SPARK);

    settingsEvents.events.clear();
    manager->selectVehicle("X-1");
    EXPECT_FALSE(library->fuelTypeOverride()) << "detect automatically: the car's own fuel type again";
    EXPECT_EQ(settingsEvents.events.front(), obd::SETTINGS_FUEL_TYPE_OVERRIDE);
    // With fuel type 0 the ignition type is not written at all: only the override is switched off,
    // and the value from G-1 is left as it was.
    EXPECT_EQ(std::count(settingsEvents.events.begin(), settingsEvents.events.end(), obd::SETTINGS_IGNITION_TYPE), 0);
    EXPECT_EQ(events.events.size(), 3u);
}

TEST_F(VehicleManagerTest, WithoutACurrentProfileChoicesStayForTheSessionAndAreNeverStored)
{
    // A nameless profile an older version stored stays out of sight.
    auto nameless = profile("", "");
    // The sensor entry 4 differs from the 12 chosen below, so the session's record cannot be
    // confused with this stored one.
    nameless->setSensors({{0x7E8, {obd::ParameterIdentifier::Id(4)}}});
    start({profile("A-1", "VINA"), nameless});
    ASSERT_TRUE(connect(petrolCar(kVin)));
    ASSERT_TRUE(turnLoopUntil([&] { return !events.events.empty(); }));
    settle();
    ASSERT_EQ(manager->currentVehicleId(), "");
    journal.clear();
    settingsEvents.events.clear();

    const auto session = manager->getVehicle("");
    EXPECT_EQ(session, manager->getVehicle("")) << "one record for the session";
    EXPECT_NE(session, nameless);
    // The choices are made on the session record itself, so they already hold before the save,
    // which must then neither store nor apply them.
    session->setSensors({{0x7E8, {obd::ParameterIdentifier::Id(12)}}});
    session->setGraph({{0x7E8, {120}}});
    manager->saveVehicle(session, true);
    EXPECT_TRUE(journal.empty()) << "never stored";
    EXPECT_TRUE(settingsEvents.events.empty()) << "nothing applied";
    EXPECT_EQ(vehicleIds(), (std::vector<std::string>{"A-1"}));
    VehicleDescriptor::SensorMap sensors;
    manager->getVehicle(manager->currentVehicleId())->sensors(sensors);
    EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{{0x7E8, {obd::ParameterIdentifier::Id(12)}}}));
    manager->selectVehicle("");
    EXPECT_EQ(manager->currentVehicleId(), "");

    // The close stamps and stores no profile, and the choices outlive it.
    disconnect();
    ASSERT_TRUE(turnLoopUntil([&] { return events.events.size() == 2; }));
    settle();
    EXPECT_EQ(journal, (Journal{"changed"}));
    // The same object is returned after the close, so choices made without a profile carry over to
    // a later connection, until the manager itself goes.
    EXPECT_EQ(manager->getVehicle(""), session);
}

} // namespace
} // namespace torvane
