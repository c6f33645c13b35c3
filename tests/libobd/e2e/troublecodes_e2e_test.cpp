// Trouble codes of the simulated cars through the trouble-code service, as
// the bridge library asks for them: the code lists of the current ECU, the
// lamp, the freeze frame, the clearing and the lists read again. The
// simulated ELM327 plays the adapter on a real byte pipe.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "memorysettings.h"
#include "obd/ecus/ecumanager.h"
#include "obd/link/elmtransport.h"
#include "obd/services/connectionmanager.h"
#include "obd/services/connectionnotifier.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/itroublecodeservice.h"
#include "obd/services/torvanesettings.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

using Texts = std::vector<std::string>;

// The library's objects wired as its facade wires them, over a real
// connection manager.
class CarFacade : public IObdTorvane {
public:
    CarFacade()
        : m_notifier(std::make_shared<ConnectionNotifier>())
        , m_manager(std::make_shared<ConnectionManager>())
        , m_settings(std::make_shared<TorvaneSettings>(std::make_shared<obd::test::MemorySettings>()))
    {
        m_manager->addPhaseListener(m_notifier.get());
        m_ecus = std::make_shared<EcuManager>(m_notifier.get(), m_manager->proxy());
    }
    ~CarFacade() override
    {
        m_ecus.reset();
        m_manager->removePhaseListener(m_notifier.get());
        m_manager->closeConnection();
    }

    std::shared_ptr<IConnectionManager> connectionManager() override { return m_manager; }
    std::shared_ptr<IEcuManager> ecuManager() override { return m_ecus; }
    std::shared_ptr<ITorvaneSettings> settings() override { return m_settings; }
    std::shared_ptr<IConnectionNotifier> connectionNotifier() override { return m_notifier; }

private:
    std::shared_ptr<ConnectionNotifier> m_notifier;
    std::shared_ptr<ConnectionManager> m_manager;
    std::shared_ptr<EcuManager> m_ecus;
    std::shared_ptr<TorvaneSettings> m_settings;
};

// A simulated car with the facade, the connection service and the
// trouble-code service, connected on construction.
class Car {
public:
    explicit Car(const std::string& scenario)
        : m_engine(elmsim::Scenario::load(scenario))
        , m_facade(std::make_shared<CarFacade>())
        , m_connection(ConnectionServiceBuilder::create(m_facade))
        , service(TroubleCodeServiceBuilder::create(m_facade, m_connection))
    {
        m_bridge = std::make_shared<elmtest::VirtualPipe>(m_engine, m_time.clock());
        connected = m_facade->connectionManager()->openConnection(m_bridge, DLP_AUTOMATIC, false);
    }
    ~Car()
    {
        service.reset();
        m_connection.reset();
        m_facade.reset();
    }

    void select(EcuId id) { m_facade->ecuManager()->selectEcu(id); }
    elmsim::Engine& engine() { return m_engine; }
    elmtest::VirtualPipe& pipe() { return *m_bridge; }
    uint32_t now() { return m_time.clock().tickMs(); }

private:
    // The adapter answers in virtual time through a real byte pipe.
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::VirtualPipe> m_bridge;
    std::shared_ptr<CarFacade> m_facade;
    std::shared_ptr<IConnectionService> m_connection;

public:
    std::shared_ptr<ITroubleCodeService> service;
    bool connected = false;
};

// The distinct codes of a list, in order (a code may have several records).
Texts Codes(const std::vector<std::shared_ptr<DtcDataModel>>& records)
{
    Texts codes;
    for (const auto& record : records) {
        if (codes.empty() || codes.back() != record->code) {
            codes.push_back(record->code);
        }
    }
    return codes;
}

struct Lists {
    Texts confirmed;
    Texts pending;
    Texts permanent;
};

Lists ReadLists(ITroubleCodeService& service)
{
    Lists lists;
    bool ok = false;
    lists.confirmed = Codes(service.fetchConfirmedCodes(&ok));
    EXPECT_TRUE(ok);
    ok = false;
    lists.pending = Codes(service.fetchPendingCodes(&ok));
    EXPECT_TRUE(ok);
    ok = false;
    lists.permanent = Codes(service.fetchPermanentCodes(&ok));
    EXPECT_TRUE(ok);
    return lists;
}

ITroubleCodeService::MilStatus Mil(ITroubleCodeService& service)
{
    const auto status = service.fetchMilStatus();
    EXPECT_TRUE(status);
    return status ? *status : ITroubleCodeService::MilStatus(-1);
}

TEST(TroubleCodesEndToEnd, ReadAndClearTheCodesOfTwoEcusOnCan)
{
    Car car("petrol_can");
    ASSERT_TRUE(car.connected);
    ITroubleCodeService& service = *car.service;

    Lists engine = ReadLists(service);
    EXPECT_EQ(engine.confirmed, (Texts{"P0133", "P0300"}));
    EXPECT_EQ(engine.pending, (Texts{"P0171"}));
    EXPECT_EQ(engine.permanent, (Texts{"P0133"}));
    EXPECT_EQ(Mil(service), ITroubleCodeService::On);
    const auto frozen = service.fetchFreezeFrameTroubleCode(0);
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->code, "P0300");
    EXPECT_FALSE(service.fetchFreezeFramePids(0).empty());
    const auto distance = service.fetchDistance(true);
    ASSERT_TRUE(distance && distance->value);
    EXPECT_EQ(distance->value->value, "42");

    car.select(0x7E9);
    Lists gearbox = ReadLists(service);
    EXPECT_EQ(gearbox.confirmed, (Texts{"P0715"}));
    EXPECT_TRUE(gearbox.pending.empty());

    // Service 04 goes to every ECU.
    EXPECT_TRUE(service.resetCodes());
    gearbox = ReadLists(service);
    EXPECT_TRUE(gearbox.confirmed.empty());
    EXPECT_EQ(Mil(service), ITroubleCodeService::Off);

    car.select(0x7E8);
    engine = ReadLists(service);
    EXPECT_TRUE(engine.confirmed.empty());
    EXPECT_TRUE(engine.pending.empty());
    // Clearing leaves the permanent codes.
    EXPECT_EQ(engine.permanent, (Texts{"P0133"}));
    EXPECT_EQ(Mil(service), ITroubleCodeService::Off);
    bool ok = false;
    EXPECT_FALSE(service.fetchFreezeFrameTroubleCode(0, &ok));
}

TEST(TroubleCodesEndToEnd, CodeListOfALegacyCar)
{
    for (const char* scenario : {"kwp", "iso9141"}) {
        SCOPED_TRACE(scenario);
        Car car(scenario);
        ASSERT_TRUE(car.connected);
        bool ok = false;
        const Texts confirmed = Codes(car.service->fetchConfirmedCodes(&ok));
        EXPECT_TRUE(ok);
        if (std::string(scenario) == "kwp") {
            // Two frames of three codes each.
            EXPECT_EQ(confirmed, (Texts{"P0420", "P0141", "P0300", "P0171"}));
        } else {
            EXPECT_EQ(confirmed, (Texts{"P0171"}));
            EXPECT_EQ(Codes(car.service->fetchPendingCodes(&ok)), (Texts{"P0171"}));
            EXPECT_TRUE(ok);
        }
    }
}

// Several threads on the service at once, as the pages call it: the freeze
// frame loaded (its PIDs detected per frame and then read from the ECU's
// table without a request) while the codes are cleared (the frames
// forgotten) and the frame's code read. The car refuses the clearing while
// its engine runs (a negative answer, as many do), so its freeze frame stays
// and is detected again and again. The ECU's freeze-frame table takes all
// of it (this suite runs under the thread sanitizer). The adapter answers in
// virtual time through a real byte pipe.
TEST(TroubleCodesEndToEnd, ConcurrentFreezeFrameLoadsAndClearsKeepTheEcuConsistent)
{
    obd::test::ScopedVirtualClock time;
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    scenario.ecus.at(0).negatives["04"] = 0x22;
    elmsim::Engine engine(scenario);
    auto facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto connection = ConnectionServiceBuilder::create(facade);
    auto pipe = std::make_shared<elmtest::VirtualPipe>(engine, time.clock());
    ASSERT_TRUE(facade->connectionManager()->openConnection(pipe, DLP_AUTOMATIC, false));
    {
        auto shared = TroubleCodeServiceBuilder::create(facade, connection);
        constexpr int ROUNDS = 200;
        std::atomic<bool> go{false};
        std::atomic<bool> clearing{true};
        const std::vector<ParameterIdentifier::Id> whole = shared->fetchFreezeFramePids(0);
        ASSERT_FALSE(whole.empty());
        std::atomic<int> torn{0};
        std::vector<std::thread> threads;
        auto start = [&go] {
            while (!go)
                std::this_thread::yield();
        };
        // The freeze-frame page: the frame's PIDs, again and again.
        for (int reader = 0; reader < 2; ++reader) {
            threads.emplace_back([&] {
                start();
                while (clearing) {
                    // Empty when a clearing overtook the detection; else whole.
                    const auto pids = shared->fetchFreezeFramePids(0);
                    torn += !pids.empty() && pids != whole ? 1 : 0;
                }
            });
        }
        // The trouble-code page: clearing, with a service of its own.
        threads.emplace_back([&] {
            start();
            auto own = TroubleCodeServiceBuilder::create(facade, connection);
            for (int i = 0; i < ROUNDS; ++i) {
                own->resetCodes();
                own->fetchFreezeFrameTroubleCode(0);
            }
            clearing = false;
        });
        go = true;
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(torn, 0);
        // The table answers as before.
        EXPECT_EQ(shared->fetchFreezeFramePids(0), whole);
    }
    facade->connectionManager()->closeConnection();
}

// The time-outs of the frame request and of the status request after it,
// and the worker's pause after each of the (at most three) requests.
constexpr uint32_t FRAME_TIMEOUT_MS = 1500;
constexpr uint32_t STATUS_TIMEOUT_MS = 2500;
constexpr uint32_t FRAME_READ_PACING_MS = 3 * 30;

// Reads freeze frame 0's code, expecting the car's P0300 when `read`, else a
// failure: the virtual time the read took.
uint32_t TimedFrameCodeRead(Car& car, bool read)
{
    const uint32_t start = car.now();
    bool ok = !read;
    const auto code = car.service->fetchFreezeFrameTroubleCode(0, &ok);
    const uint32_t waited = car.now() - start;
    EXPECT_EQ(ok, read);
    EXPECT_EQ(code ? code->code : "", read ? "P0300" : "");
    return waited;
}

// A frame that gets no answer is followed by the ECU's status, which tells
// an ECU that holds no such frame from a link that stopped answering. The
// status request goes out once the frame's answer has come or its grace has
// passed, and the link is back in step: a request the adapter lost is read
// again then, and a frozen adapter fails at the frame's time-out plus the
// status request's own. Virtual time.
TEST(TroubleCodesEndToEnd, TheStatusCheckAfterAFrameWithoutAnswerKeepsToItsTimeOut)
{
    struct Row {
        const char* name;
        int silenced; // how many frame requests the adapter swallows (-1: it is frozen)
        bool read;
        uint32_t leastMs;
        uint32_t mostMs;
    };
    const Row rows[] = {
        {"lost frame request", 1, true, FRAME_TIMEOUT_MS + ElmTransport::LATE_ANSWER_GRACE_MS,
         FRAME_TIMEOUT_MS + ElmTransport::LATE_ANSWER_GRACE_MS + FRAME_READ_PACING_MS},
        {"frozen adapter", -1, false, FRAME_TIMEOUT_MS + STATUS_TIMEOUT_MS,
         FRAME_TIMEOUT_MS + STATUS_TIMEOUT_MS + FRAME_READ_PACING_MS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Car car("petrol_can");
        ASSERT_TRUE(car.connected);
        car.engine().addFault(
            elmsim::FaultRule(row.silenced < 0 ? "" : "020200", elmsim::FaultKind::Silence, 0, row.silenced));
        const uint32_t waited = TimedFrameCodeRead(car, row.read);
        EXPECT_GE(waited, row.leastMs);
        EXPECT_LE(waited, row.mostMs);
    }
}

// The answer to the frame request comes late, as over a wireless link that
// stalls: the adapter answered in time, but the link holds the answer back
// (and everything behind it) past the frame's time-out. The status request
// that follows waits for it first: it is the frame's own answer and read as
// the frame, never as the status request's. The read ends with the car's
// frame, or, when even the status request's time-out passes first, with a
// failure within the two time-outs and the wait of the proof that brings the
// link back in step; the next read is right either way. Virtual time.
TEST(TroubleCodesEndToEnd, ALateFrameAnswerIsNeverReadAsTheStatusRequestsAnswer)
{
    struct Row {
        const char* name;
        uint32_t lateByMs; // after the frame request went out
        bool read;
    };
    const Row rows[] = {
        {"just past the time-out", FRAME_TIMEOUT_MS + 10, true},
        {"1.7 s", 1700, true},
        {"2.8 s", 2800, true},
        // Later than the grace: the status request gets the link back in
        // step, and the frame is asked again.
        {"past the grace", FRAME_TIMEOUT_MS + ElmTransport::LATE_ANSWER_GRACE_MS + 200, true},
        {"past the status request's time-out", FRAME_TIMEOUT_MS + STATUS_TIMEOUT_MS + 500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Car car("petrol_can");
        ASSERT_TRUE(car.connected);
        car.pipe().stall("020200", row.lateByMs);
        const uint32_t waited = TimedFrameCodeRead(car, row.read);
        // The proof that the status request writes waits in its own time.
        EXPECT_LE(waited,
                  row.read ? row.lateByMs + FRAME_READ_PACING_MS
                           : FRAME_TIMEOUT_MS + STATUS_TIMEOUT_MS + ElmTransport::PROOF_WAIT_MS + FRAME_READ_PACING_MS);

        // Whatever the link still held is told apart from the next read's answer.
        bool ok = false;
        const auto again = car.service->fetchFreezeFrameTroubleCode(0, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(again ? again->code : "", "P0300");
        const auto status = car.service->fetchMilStatus();
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, ITroubleCodeService::On);
    }
}

} // namespace
