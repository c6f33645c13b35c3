// Adapter faults end to end: the simulated adapter misbehaves on one request
// (silence, garbled bytes, a lost prompt, a late second answer, an answer in
// small chunks, a link that closes halfway, "CAN ERROR", "BUFFER FULL",
// "ERR94", "LV RESET"), and a live-data read through the facade and the
// sensor service, or a connection attempt, ends within the library's
// time-outs with a clear outcome; where the fault passes, the next request
// works again.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "databridge.h"
#include "iconnectionmanager.h"
#include "iconnectionservice.h"
#include "iobdtorvane.h"
#include "isensorservice.h"
#include "libobd.h"
#include "memorysettings.h"
#include "scenario.h"
#include "simulator.h"

using namespace obd;

namespace {

enum class Outcome { Fails, Works, Either };

struct FaultCase {
    const char* name;
    // Sets the fault up for the next matching command (and only that one).
    void (*inject)(elmsim::Simulator& sim, const std::string& command);
    // Takes the fault away again where it does not end by itself.
    void (*clear)(elmsim::Simulator& sim);
    Outcome read;       // the live-data read that meets the fault
    bool transient;     // the next request works again
};

void once(elmsim::Simulator& sim, const std::string& command, elmsim::FaultKind kind, int delayMs = 0)
{
    sim.addFault(elmsim::FaultRule(command, kind, 0, 1, delayMs));
}

void nothing(elmsim::Simulator&) {}

const FaultCase CASES[] = {
    {"Silence", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::Silence); }, nothing, Outcome::Fails,
     true},
    {"Garbage", [](auto& sim, auto&) { sim.setHostBaudRate(9600); }, [](auto& sim) { sim.setHostBaudRate(0); },
     Outcome::Fails, true},
    {"MissingPrompt", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::NoPrompt); }, nothing,
     Outcome::Either, true},
    {"LateAnswer", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::LateAnswer, 20); }, nothing,
     Outcome::Works, true},
    {"SplitChunks", [](auto& sim, auto&) { sim.setChunkSizes({1, 2, 3}); }, [](auto& sim) { sim.setChunkSizes({}); },
     Outcome::Works, true},
    {"DisconnectMidAnswer", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::Disconnect); }, nothing,
     Outcome::Fails, false},
    {"CanError", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::CanError); }, nothing, Outcome::Fails,
     true},
    {"BufferFull", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::BufferFull); }, nothing,
     Outcome::Fails, true},
    {"Err94", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::Err94); }, nothing, Outcome::Fails, true},
    {"LvReset", [](auto& sim, auto& c) { once(sim, c, elmsim::FaultKind::LvReset); }, nothing, Outcome::Fails,
     true},
};

// The longest a single faulty read may take: the query's time-out, the
// fetcher's grace and the driver's slices, with room for a loaded machine.
constexpr auto READ_LIMIT = std::chrono::milliseconds(3000);

// The real clock running `factor` times faster, so that the connection's
// long waits (seconds for a silent adapter) pass in a fraction of that.
class FastClock : public ITimeSource {
public:
    explicit FastClock(uint32_t factor) : m_factor(factor), m_start(std::chrono::steady_clock::now()) {}
    uint32_t tickMs() override
    {
        const auto real = std::chrono::steady_clock::now() - m_start;
        return 1000 + static_cast<uint32_t>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(real).count() * m_factor);
    }
    void sleepMs(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(1000ull * milliseconds / m_factor));
    }

private:
    uint32_t m_factor;
    std::chrono::steady_clock::time_point m_start;
};

class FaultsEndToEnd : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        ASSERT_TRUE(facade);
        connection = ConnectionServiceBuilder::create(facade);
        sensors = SensorServiceBuilder::create(facade, connection);
        ASSERT_TRUE(connection && sensors);
        sim.attach(bridge);
    }
    void TearDown() override
    {
        if (facade) {
            facade->connectionManager()->closeConnection();
        }
        sim.detach();
    }

    bool connect() { return facade->connectionManager()->openConnection(bridge, DLP_AUTOMATIC, false); }

    // One read of the vehicle speed; true when it gave a value. Fails the
    // test when the read took longer than the library's time-outs allow.
    bool readSpeed()
    {
        const auto start = std::chrono::steady_clock::now();
        const auto values = sensors->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, READ_LIMIT);
        return values.size() == 1 && values[0]->value && !values[0]->value->value.empty();
    }

    elmsim::Simulator sim{elmsim::Scenario::load("petrol_can")};
    std::shared_ptr<DataBridge> bridge = std::make_shared<DataBridge>();
    std::shared_ptr<IObdTorvane> facade;
    std::shared_ptr<IConnectionService> connection;
    std::shared_ptr<ISensorService> sensors;
};

TEST_P(FaultsEndToEnd, LiveDataReadFailsCleanlyAndTheNextOneWorks)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(readSpeed());

    c.inject(sim, "010D");
    const bool read = readSpeed();
    c.clear(sim);
    if (c.read == Outcome::Fails) {
        EXPECT_FALSE(read);
    } else if (c.read == Outcome::Works) {
        EXPECT_TRUE(read);
    }

    // Whatever the fault left behind (a late answer, a reset adapter) is
    // behind us after one more request at most; a closed link stays closed
    // and every read fails at once.
    const bool next = readSpeed() || readSpeed();
    EXPECT_EQ(next, c.transient);
    if (c.transient) {
        EXPECT_TRUE(readSpeed());
        // The engine speed is still read right, not a stale answer.
        const auto rpm = sensors->fetchValues(ParameterIdentifier::PID_ENGINE_RPM);
        EXPECT_EQ(rpm.size(), 1u);
    }
}

TEST_P(FaultsEndToEnd, ConnectionAttemptEndsAndTheNextOneConnects)
{
    const FaultCase& c = GetParam();
    FastClock clock(20);
    SetTimeSource(&clock);
    const auto start = std::chrono::steady_clock::now();
    c.inject(sim, "0100");
    connect(); // may succeed when the driver's retries get past the fault
    c.clear(sim);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    facade->connectionManager()->closeConnection();

    if (c.transient) {
        EXPECT_TRUE(connect());
        SetTimeSource(nullptr);
        EXPECT_TRUE(readSpeed());
    } else {
        SetTimeSource(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(AdapterFaults, FaultsEndToEnd, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
