// What every repository shares: the connection events and clearCache empty
// its cache, it registers last and unregisters first, isConnected follows the
// connection service without a lock, and two callers of one getter share one
// request.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fakeservices.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/ecurepository.h"
#include "tvn/parameterrepository.h"
#include "tvn/routinerepository.h"
#include "tvn/troublecoderepository.h"

namespace tvn {
namespace {

using test::FakeConnectionService;

// One repository over fakes, seen through one cached getter.
class Probe {
public:
    // Tests own a probe through std::unique_ptr<Probe>, so deleting one must reach the derived
    // class; probe.reset() in the registration test needs that to destroy the repository inside.
    virtual ~Probe() = default;
    // Asking without refresh lets a filled cache answer, so the tests can tell a cached read from
    // a new request by the count alone.
    virtual void read() = 0;    // the getter, without refresh
    virtual int requests() = 0; // how often it reached the library
    virtual void clearCache() = 0;
    // Closing the gate before read() runs on another thread holds that thread inside the library
    // call, until the test opens the gate again.
    virtual test::Gate& gate() = 0; // holds the getter's library call
    virtual bool isConnected() = 0;
};

class ParameterProbe : public Probe {
public:
    explicit ParameterProbe(std::shared_ptr<FakeConnectionService> connection)
        : m_sensors(std::make_shared<test::FakeSensorService>())
    {
        // One supported PID makes the answer non-empty, so the request counts do not depend on how
        // an empty list is treated.
        m_sensors->setPids({test::Id::PID_ENGINE_RPM});
        m_repository = std::make_unique<ParameterRepository>(connection, m_sensors);
    }
    void read() override { m_repository->getPids(); }
    int requests() override { return m_sensors->calls("fetchSupportedPids"); }
    void clearCache() override { m_repository->clearCache(); }
    test::Gate& gate() override { return m_sensors->gate("fetchSupportedPids"); }
    bool isConnected() override { return m_repository->isConnected(); }

private:
    std::shared_ptr<test::FakeSensorService> m_sensors;
    std::unique_ptr<ParameterRepository> m_repository;
};

class TroubleCodeProbe : public Probe {
public:
    explicit TroubleCodeProbe(std::shared_ptr<FakeConnectionService> connection)
        : m_codes(std::make_shared<test::FakeTroubleCodeService>())
        , m_repository(connection, m_codes, std::make_shared<test::FakeSensorService>())
    {
    }
    // No codes are set up here: a list that was read and is empty is cached too, so two reads
    // still make one request.
    void read() override { m_repository.getConfirmedCodes(false); }
    int requests() override { return m_codes->calls("fetchConfirmedCodes"); }
    void clearCache() override { m_repository.clearCache(); }
    test::Gate& gate() override { return m_codes->gate("fetchConfirmedCodes"); }
    bool isConnected() override { return m_repository.isConnected(); }

private:
    // Must stay declared before m_repository: members are initialized in declaration order, and
    // the repository's constructor takes this pointer.
    std::shared_ptr<test::FakeTroubleCodeService> m_codes;
    TroubleCodeRepository m_repository;
};

class RoutineProbe : public Probe {
public:
    explicit RoutineProbe(std::shared_ptr<FakeConnectionService> connection)
        : m_routines(std::make_shared<test::FakeRoutineService>())
    {
        // The repository asks again after an empty list, so without a routine here two reads would
        // count two requests instead of one.
        m_routines->routines = {test::MakeRoutine(1)};
        m_repository = std::make_unique<RoutineRepository>(connection, m_routines);
    }
    void read() override { m_repository->getTestRoutines(false); }
    int requests() override { return m_routines->calls("fetchTestRoutines"); }
    void clearCache() override { m_repository->clearCache(); }
    test::Gate& gate() override { return m_routines->gate("fetchTestRoutines"); }
    bool isConnected() override { return m_repository->isConnected(); }

private:
    std::shared_ptr<test::FakeRoutineService> m_routines;
    std::unique_ptr<RoutineRepository> m_repository;
};

class DiagnosticsProbe : public Probe {
public:
    explicit DiagnosticsProbe(std::shared_ptr<FakeConnectionService> connection)
        : m_diagnostics(std::make_shared<test::FakeDiagnosticsService>())
    {
        // A non-empty answer again, here two opaque records, as the tests look at the number of
        // requests and never at the content.
        m_diagnostics->monitors = test::Opaques<obd::DiagnosticMonitorDataModel>(2);
        m_repository = std::make_unique<DiagnosticsRepository>(connection, m_diagnostics);
    }
    void read() override { m_repository->getDiagnosticMonitors(false); }
    int requests() override { return m_diagnostics->calls("monitors"); }
    void clearCache() override { m_repository->clearCache(); }
    test::Gate& gate() override { return m_diagnostics->gate("monitors"); }
    bool isConnected() override { return m_repository->isConnected(); }

private:
    std::shared_ptr<test::FakeDiagnosticsService> m_diagnostics;
    std::unique_ptr<DiagnosticsRepository> m_repository;
};

class EcuProbe : public Probe {
public:
    explicit EcuProbe(std::shared_ptr<FakeConnectionService> connection)
        : m_ecu(std::make_shared<test::FakeEcuService>())
    {
        m_ecu->items["vin"] = "WVWZZZ1KZBW123456";
        m_repository = std::make_unique<EcuRepository>(connection, m_ecu);
    }
    void read() override { m_repository->getEcuInfo(false); }
    // Requests are counted by the "vin" item alone, and the gate holds the same item, so count and
    // gate speak of one library call.
    int requests() override { return m_ecu->calls("vin"); }
    void clearCache() override { m_repository->clearCache(); }
    test::Gate& gate() override { return m_ecu->gate("vin"); }
    bool isConnected() override { return m_repository->isConnected(); }

private:
    std::shared_ptr<test::FakeEcuService> m_ecu;
    std::unique_ptr<EcuRepository> m_repository;
};

// One parameter of the suite. The name ends up in the test's name, so it must be unique and hold
// only letters, digits and underscores, as GoogleTest demands.
struct RepositoryCase {
    std::string name;
    std::function<std::unique_ptr<Probe>(std::shared_ptr<FakeConnectionService>)> make;
};

template <typename P>
RepositoryCase Case(const std::string& name)
{
    // The lambda captures nothing, so a case can be copied into the suite and builds a fresh probe
    // on each call. The probe is handed out as its base type, which lets one test body serve all
    // five repositories.
    return {name, [](std::shared_ptr<FakeConnectionService> c) -> std::unique_ptr<Probe> {
                return std::make_unique<P>(std::move(c));
            }};
}

class RepositoryPatternTest : public ::testing::TestWithParam<RepositoryCase> {
protected:
    // GoogleTest makes a new fixture for each test, so observers and connection state do not carry
    // over. The test keeps this handle to fire events at the repository under test.
    std::shared_ptr<FakeConnectionService> connection = std::make_shared<FakeConnectionService>();
};

TEST_P(RepositoryPatternTest, EveryConnectionEventAndClearCacheForceANewRequest)
{
    auto probe = GetParam().make(connection);
    // A list of pairs keeps the order fixed and gives a failing step its name. The lambdas hold
    // references to the local probe and the fixture's connection, so they must not outlive this
    // test.
    const std::vector<std::pair<std::string, std::function<void()>>> events = {
        {"clearCache", [&] { probe->clearCache(); }},
        {"opened", [&] { connection->open(); }},
        {"ecu changed", [&] { connection->changeEcu(); }},
        {"closed", [&] { connection->close(); }},
    };
    probe->read();
    probe->read();
    // The steps below count up from this one request, so the test stops here if the plain cache
    // does not work.
    ASSERT_EQ(probe->requests(), 1);
    int expected = 1;
    for (const auto& [name, event] : events) {
        event();
        probe->read();
        probe->read();
        // The first read after an event must ask again and the second must be answered from the
        // refilled cache, so the count grows by exactly one a step: 2 after clearCache, then 3, 4
        // and 5 after "closed".
        EXPECT_EQ(probe->requests(), ++expected) << "after " << name;
    }
}

TEST_P(RepositoryPatternTest, RegistersOnceAndADestroyedRepositoryHearsNothing)
{
    // One observer registers before the repository and one after it, so the repository is later
    // removed from between two others.
    test::CountingObserver before(connection.get());
    auto probe = GetParam().make(connection);
    test::CountingObserver after(connection.get());
    // The three are both counting observers and the repository; a repository that registered twice
    // would give 4.
    EXPECT_EQ(connection->observerCount(), 3u);
    probe.reset();
    EXPECT_EQ(connection->observerCount(), 2u);
    connection->open();
    connection->changeEcu();
    // open() and changeEcu() make two events. Both neighbours must hear both, which shows that the
    // removal took out the repository's own entry and disturbed no other.
    EXPECT_EQ(before.events, 2);
    EXPECT_EQ(after.events, 2);
}

TEST_P(RepositoryPatternTest, IsConnectedFollowsTheServiceAlsoWhileAGetterIsBlocked)
{
    auto probe = GetParam().make(connection);
    // Closed before the thread starts, or the reader could run through the library call before the
    // test gets to look.
    probe->gate().close();
    std::thread reader([&] { probe->read(); });
    probe->gate().waitEntered();
    // The reader is now inside its request. If isConnected() needed the lock held across that
    // request, this call would hang, because the gate opens only further down.
    EXPECT_FALSE(probe->isConnected());
    connection->setConnected(true);
    EXPECT_TRUE(probe->isConnected());
    // The gate must open before the join; the other way round, the join would wait for a reader
    // that cannot finish.
    probe->gate().open();
    reader.join();
}

TEST_P(RepositoryPatternTest, TwoCallersOfOneGetterShareOneRequest)
{
    auto probe = GetParam().make(connection);
    probe->gate().close();
    std::thread first([&] { probe->read(); });
    probe->gate().waitEntered();
    // Started once the first caller is known to be inside the library call, so the cache is still
    // empty while the first request is under way.
    std::thread second([&] { probe->read(); });
    std::this_thread::yield();
    probe->gate().open();
    first.join();
    second.join();
    // The yield only gives the second thread a chance to reach the getter. The count is 1 in
    // either order: it waits for the running request and finds its answer, or comes later and
    // reads the cache.
    EXPECT_EQ(probe->requests(), 1);
}

TEST_P(RepositoryPatternTest, ClearCacheWaitsForARunningRequestAndDropsItsAnswer)
{
    auto probe = GetParam().make(connection);
    probe->gate().close();
    std::thread reader([&] { probe->read(); });
    probe->gate().waitEntered();
    // The clearing starts while the reader's request is running and its answer is not yet stored.
    std::thread clearer([&] { probe->clearCache(); });
    std::this_thread::yield();
    probe->gate().open();
    reader.join();
    clearer.join();
    probe->read();
    // The reader made request 1 and the read after both joins made request 2. Had the clearing run
    // before the answer was stored, that answer would have stayed in the cache and the count would
    // still be 1.
    EXPECT_EQ(probe->requests(), 2);
}

INSTANTIATE_TEST_SUITE_P(Repositories, RepositoryPatternTest,
                         ::testing::Values(Case<ParameterProbe>("parameters"), Case<TroubleCodeProbe>("troublecodes"),
                                           Case<RoutineProbe>("routines"), Case<DiagnosticsProbe>("diagnostics"),
                                           Case<EcuProbe>("ecu")),
                         [](const auto& info) { return info.param.name; });

TEST(RepositoryConstructionTest, AThrowingBuilderLeavesNoRegistration)
{
    auto connection = std::make_shared<FakeConnectionService>();
    // It throws while the constructor's arguments are evaluated, so the constructor is not entered
    // and no observer can be left pointing at an object that never existed.
    auto failingBuilder = []() -> std::shared_ptr<obd::ISensorService> { throw test::FakeFailure(); };
    EXPECT_THROW(ParameterRepository(connection, failingBuilder()), test::FakeFailure);
    EXPECT_THROW(TroubleCodeRepository(connection, std::make_shared<test::FakeTroubleCodeService>(), failingBuilder()),
                 test::FakeFailure);
    EXPECT_EQ(connection->observerCount(), 0u);
    connection->open(); // nobody half-built is told
}

TEST(RepositoryConstructionTest, AServiceThatWasNotMadeGivesFailedReadsNotACrash)
{
    auto connection = std::make_shared<FakeConnectionService>();
    // With the connection up, the failures below come from the absent services and not from a
    // closed connection.
    connection->setConnected(true);
    ParameterRepository parameters(connection, nullptr);
    TroubleCodeRepository codes(connection, nullptr, nullptr);
    RoutineRepository routines(connection, nullptr);
    EXPECT_TRUE(parameters.getPids().empty());
    EXPECT_TRUE(parameters.getValues(test::Id::PID_ENGINE_RPM, true).empty());
    // Starts as true so that the false expected below must have been written by the getter.
    bool ok = true;
    EXPECT_TRUE(codes.getConfirmedCodes(false, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(codes.getMilStatus(true, &ok), nullptr);
    EXPECT_FALSE(codes.resetTroubleCodes());
    EXPECT_TRUE(routines.getTestRoutines(true).empty());
    EXPECT_EQ(routines.activateTestRoutine(1), nullptr);
    EXPECT_FALSE(ParameterRepository(nullptr, nullptr).isConnected());
}

} // namespace
} // namespace tvn
