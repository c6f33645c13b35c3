// The console, the adapter data log and the on-board test routines through
// the library's facade, against simulated cars.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/link/databridge.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/iroutineservice.h"
#include "obd/services/itroubleshootingservice.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

// Collects the log entries that the service reports. The callback can run on the bus thread while
// the test thread reads, so each access to the list takes the lock.
class Journal : public vantrel::Observer<ITroubleshootingServiceObserver> {
public:
    explicit Journal(ITroubleshootingService& service) { attachTo(&service); }
    void onLogEntryAdded(const std::shared_ptr<MessageDataModel>& entry) override
    {
        std::lock_guard lock(m_lock);
        m_entries.push_back(entry);
    }
    std::vector<std::shared_ptr<MessageDataModel>> entries()
    {
        std::lock_guard lock(m_lock);
        // The copy is made under the lock, so the caller can loop over it while new entries still
        // arrive. The pointers are copied, not the entries.
        return m_entries;
    }
    void clear()
    {
        std::lock_guard lock(m_lock);
        m_entries.clear();
    }

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<MessageDataModel>> m_entries;
};

// One connected facade with its services over a simulated car.
struct TroubleshootingCar {
    // Members are set up in the order of their declaration, which the initialisers rely on: the
    // services need the facade, and the pipe needs the engine and the clock.
    explicit TroubleshootingCar(elmsim::Scenario scenario)
        : time()
        , facade(ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>()))
        , connection(ConnectionServiceBuilder::create(facade))
        , console(TroubleshootingServiceBuilder::create(facade, connection))
        , routines(RoutineServiceBuilder::create(facade, connection))
        , engine(std::move(scenario))
        , bridge(std::make_shared<elmtest::VirtualPipe>(engine, time.clock()))
    {
        facade->connectionManager()->attachLoggers(bridge);
    }
    // Runs before the members go, so the connection is closed and the loggers are detached while
    // the facade, the services and the pipe all still exist.
    ~TroubleshootingCar()
    {
        facade->connectionManager()->closeConnection();
        facade->connectionManager()->detachLoggers(bridge);
    }
    // Good for one call per car, since the pipe serves a single connection attempt.
    bool open() { return facade->connectionManager()->openConnection(bridge, DLP_AUTOMATIC, false); }

    // Declared first and so destroyed last: the pipe keeps a reference to this clock.
    obd::test::ScopedVirtualClock time;
    std::shared_ptr<IObdTorvane> facade;
    std::shared_ptr<IConnectionService> connection;
    std::shared_ptr<ITroubleshootingService> console;
    std::shared_ptr<IRoutineService> routines;
    // The adapter answers in virtual time through a real byte pipe.
    elmsim::Engine engine;
    // Declared after the engine because the pipe holds a reference to it; this owner lets go of
    // the pipe before the engine is destroyed.
    std::shared_ptr<elmtest::VirtualPipe> bridge;
};

} // namespace

TEST(TroubleshootingEndToEnd, ConsoleDialogueAndDataLog)
{
    obd::test::LogCapture log;
    TroubleshootingCar car(elmsim::Scenario::load("petrol_can"));
    ASSERT_TRUE(car.console);
    // Not connected yet: the answer is empty and the failure is logged once.
    EXPECT_EQ(car.console->sendMessage("ATRV", 1000), "");
    EXPECT_EQ(log.count("Failed to query request: ATRV"), 1);

    ASSERT_TRUE(car.open());
    Journal journal(*car.console);
    EXPECT_FALSE(car.console->isDataLogEnabled());
    EXPECT_NE(car.console->sendMessage("ATI", 3000).find("ELM327"), std::string::npos);
    EXPECT_TRUE(journal.entries().empty()); // the log is off

    car.console->enableDataLog();
    EXPECT_TRUE(car.console->isDataLogEnabled());
    EXPECT_EQ(car.console->sendMessage("ATRV", 3000), "12.3V");
    // The reply is searched rather than compared because headers precede the data: 41 is service
    // 01 plus 0x40, 00 the PID, and BE 3F the first two bytes of its bitmap.
    const std::string answer = car.console->sendMessage("0100", 3000);
    // Headers on and spaces off, as the library set the adapter up.
    EXPECT_NE(answer.find("4100BE3F"), std::string::npos) << answer;
    // The pipe hands a reply to its loggers on the bus thread, which may run
    // just after the waiting request has woken: give that delivery its turn.
    for (int i = 0; i < 200 && journal.entries().size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    car.console->disableDataLog();

    const auto entries = journal.entries();
    // Two commands and two replies make four entries.
    ASSERT_GE(entries.size(), 4u);
    // The commands as sent (line end removed) and the replies without line
    // breaks or prompt, in order.
    std::vector<std::string> sent;
    for (const auto& entry : entries) {
        // Direction 1 marks a command that went out, 0 a reply that came in.
        if (entry->direction == 1)
            sent.push_back(entry->data);
        EXPECT_EQ(entry->time.size(), 8u);
        EXPECT_EQ(entry->data.find('\r'), std::string::npos);
        EXPECT_EQ(entry->data.find('>'), std::string::npos);
    }
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "ATRV");
    EXPECT_EQ(sent[1], "0100");
    bool sawVoltage = false;
    for (const auto& entry : entries)
        sawVoltage = sawVoltage || (entry->direction == 0 && entry->data == "12.3V");
    EXPECT_TRUE(sawVoltage);
}

TEST(TroubleshootingEndToEnd, AServiceGoneWhileItsPipeRunsIsNeverCalled)
{
    TroubleshootingCar car(elmsim::Scenario::load("petrol_can"));
    ASSERT_TRUE(car.open());
    {
        // Created before attachLoggers so that this service is among the loggers the new pipe
        // receives.
        auto extra = TroubleshootingServiceBuilder::create(car.facade, car.connection);
        auto pipe = std::make_shared<DataBridge>();
        car.facade->connectionManager()->attachLoggers(pipe);
        extra->enableDataLog();
        // Traffic on a pipe handed the service: it is called.
        Journal journal(*extra);
        pipe->send({'A', 'T', 'I', '\r'});
        std::vector<uint8_t> out;
        EXPECT_TRUE(pipe->get(out));
        // The single entry is the command: nothing plays the adapter on this plain bridge, so no
        // reply comes.
        EXPECT_EQ(journal.entries().size(), 1u);
        // Destroyed while the pipe still runs (the service goes first).
        extra.reset();
        pipe->send({'A', 'T', 'I', '\r'});
        EXPECT_TRUE(pipe->get(out)); // would call the dead service (ASan)
        car.facade->connectionManager()->detachLoggers(pipe);
    }
    EXPECT_EQ(car.console->sendMessage("ATRV", 3000), "12.3V");
}

TEST(RoutinesEndToEnd, CanCarAcknowledgesAndRefuses)
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    scenario.ecus.at(0).tests08[0x01] = {};
    scenario.ecus.at(0).tests08[0x02] = {};
    scenario.ecus.at(0).tests08[0x05] = {};
    // The key is service 08 followed by test id 02, and 0x22 is the negative response code behind
    // the text "Conditions not correct" checked below.
    scenario.ecus.at(0).negatives["0802"] = 0x22;
    TroubleshootingCar car(std::move(scenario));

    EXPECT_TRUE(car.routines->fetchTestRoutines().empty()); // not connected
    EXPECT_FALSE(car.routines->activateTestRoutine(1));

    ASSERT_TRUE(car.open());
    const auto routines = car.routines->fetchTestRoutines();
    // The ECU offers 0x05 as well, but the list holds just the ids 1 and 2.
    ASSERT_EQ(routines.size(), 2u);
    EXPECT_EQ(routines[0]->id, 1);
    EXPECT_EQ(routines[0]->name, "Evaporative system leak test");
    // A routine that has not been run yet reads 2; after an activation 0 means acknowledged and 1
    // refused.
    EXPECT_EQ(routines[0]->result, 2);
    EXPECT_EQ(routines[1]->id, 2);
    EXPECT_EQ(routines[1]->name, "Particulate Filter Regeneration");

    auto acknowledged = car.routines->activateTestRoutine(1);
    ASSERT_TRUE(acknowledged);
    EXPECT_EQ(acknowledged->result, 0);
    EXPECT_EQ(acknowledged->nackText, "");
    EXPECT_NE(acknowledged->description.find("evaporative system leak test"), std::string::npos);

    auto refused = car.routines->activateTestRoutine(2);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, 1);
    EXPECT_EQ(refused->nackText, "Conditions not correct");

    // An id outside the list still yields an object, not null: its result is 2 and its name is the
    // placeholder "NA".
    auto unknown = car.routines->activateTestRoutine(7);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->result, 2);
    EXPECT_EQ(unknown->name, "NA");
    EXPECT_EQ(unknown->description, "");
}

TEST(RoutinesEndToEnd, LegacyRefusalDoesNotReadAcknowledged)
{
    elmsim::Scenario scenario = elmsim::Scenario::load("iso9141");
    scenario.ecus.at(0).tests08[0x01] = {0x00, 0x00, 0x00, 0x00, 0x00};
    // The refusal is in the data here, not in a negative response: a first byte of 0x00 reads as
    // acknowledged, 0x01 as refused.
    scenario.ecus.at(0).tests08[0x02] = {0x01, 0x00, 0x00, 0x00, 0x00};
    TroubleshootingCar car(std::move(scenario));
    ASSERT_TRUE(car.open());

    auto acknowledged = car.routines->activateTestRoutine(1);
    ASSERT_TRUE(acknowledged);
    EXPECT_EQ(acknowledged->result, 0);

    auto refused = car.routines->activateTestRoutine(2);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, 1);
    EXPECT_NE(refused->nackText, "Acknowledged");
}
