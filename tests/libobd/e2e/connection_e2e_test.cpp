// Connecting to the simulated cars: the connection manager sets up the
// simulated ELM327 through the byte pipe, finds the vehicle protocol, the ECUs
// and their configuration, then closes and connects again.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine.h"
#include "logcapture.h"
#include "obd/link/databridge.h"
#include "obd/link/idevice.h"
#include "obd/powertrain/fueltrim.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/connectionmanager.h"
#include "scenario.h"
#include "simulator.h"
#include "transcriptconnection.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

// Phases as the connection manager reports them.
class PhaseJournal : public IConnectionPhaseListener {
public:
    void onPhaseChanged(ConnectionPhase phase) override
    {
        std::lock_guard lock(m_lock);
        m_phases.push_back(static_cast<int>(phase));
    }
    std::vector<int> phases() const
    {
        std::lock_guard lock(m_lock);
        return m_phases;
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_phases;
};

// One simulated car behind the library side of the byte pipe, answering at
// once in virtual time (see transcriptconnection.h), with a connection manager.
class TranscriptCar {
public:
    explicit TranscriptCar(const std::string& scenario)
        : m_engine(elmsim::Scenario::load(scenario))
    {
        m_manager->addPhaseListener(&m_journal);
    }
    ~TranscriptCar()
    {
        m_manager->closeConnection();
        m_manager->removePhaseListener(&m_journal);
    }

    // A new connection, as the GUI makes one for each attempt.
    bool connect(bool restore = false)
    {
        m_connection = std::make_shared<elmtest::TranscriptConnection>(m_engine, m_time.clock());
        return m_manager->openConnection(m_connection, DLP_AUTOMATIC, restore);
    }

    ConnectionManager& manager() { return *m_manager; }
    std::vector<std::string> sent() const { return m_connection->sent; }
    std::vector<int> phases() const { return m_journal.phases(); }

private:
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::TranscriptConnection> m_connection;
    PhaseJournal m_journal;
    // On the heap: to the thread sanitizer's lock-order check, a mutex on
    // the stack of one test and another at the same address in the next are
    // one mutex (a std::mutex announces no end), and it would join their
    // orders into a cycle that no run can take.
    std::unique_ptr<ConnectionManager> m_manager = std::make_unique<ConnectionManager>();
};

// One simulated car on a real byte pipe, played by the simulator's transport
// threads as the GUI plays it.
class PipedCar {
public:
    explicit PipedCar(const std::string& scenario)
        : m_sim(elmsim::Scenario::load(scenario))
    {
        plugIn();
        m_manager->addPhaseListener(&m_journal);
    }
    ~PipedCar()
    {
        m_manager->closeConnection();
        m_manager->removePhaseListener(&m_journal);
        m_sim.detach();
    }

    // A new byte pipe, as the GUI makes one for each connection attempt.
    void plugIn()
    {
        m_sim.detach();
        m_bridge = std::make_shared<DataBridge>();
        m_sim.attach(m_bridge);
    }

    bool connect(bool restore = false) { return m_manager->openConnection(m_bridge, DLP_AUTOMATIC, restore); }

    ConnectionManager& manager() { return *m_manager; }
    elmsim::Simulator& sim() { return m_sim; }
    std::vector<int> phases() const { return m_journal.phases(); }

private:
    elmsim::Simulator m_sim;
    std::shared_ptr<DataBridge> m_bridge;
    PhaseJournal m_journal;
    // On the heap, as above.
    std::unique_ptr<ConnectionManager> m_manager = std::make_unique<ConnectionManager>();
};

// The same car behind a real byte pipe in virtual time (virtualpipe.h): the
// library's waits cost no real time and are measured on the virtual clock.
class VirtualPipedCar {
public:
    explicit VirtualPipedCar(const std::string& scenario)
        : m_engine(elmsim::Scenario::load(scenario))
    {
        m_manager->addPhaseListener(&m_journal);
    }
    ~VirtualPipedCar()
    {
        m_manager->closeConnection();
        m_manager->removePhaseListener(&m_journal);
    }

    // A new byte pipe for each attempt, as the GUI makes one.
    bool connect(bool restore = false)
    {
        m_pipe = std::make_shared<elmtest::VirtualPipe>(m_engine, m_time.clock());
        return m_manager->openConnection(m_pipe, DLP_AUTOMATIC, restore);
    }

    ConnectionManager& manager() { return *m_manager; }
    elmsim::Engine& engine() { return m_engine; }
    std::vector<int> phases() const { return m_journal.phases(); }
    uint32_t now() { return m_time.clock().tickMs(); }

private:
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::VirtualPipe> m_pipe;
    PhaseJournal m_journal;
    // On the heap, as above.
    std::unique_ptr<ConnectionManager> m_manager = std::make_unique<ConnectionManager>();
};

struct ExpectedEcu {
    EcuId id;
    const char* name;
    const char* description;
    std::vector<uint8_t> pids; // a few service 01 ids that must be listed
};

struct Row {
    const char* scenario;
    TransportProtocol protocol;
    std::vector<ExpectedEcu> ecus;
    IgnitionType ignition;
    std::vector<OxygenSensorLocation> oxygenSensors;
    bool fuelTrimByteB;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.scenario;
}

const Row SCENARIOS[] = {
    {"petrol_can",
     TP_CAN_11BIT,
     {{0x7E8, "ECM", "Engine Control Module", {0x0C, 0x0D, 0x4D, 0xF0, 0xF4, 0xF7}},
      {0x7E9, "TCM", "Transmission Control Module", {0x0C, 0x0D, 0xF4}}},
     IGNITION_SPARK,
     {OSL_B1S1, OSL_B1S2},
     false},
    {"can29",
     TP_CAN_29BIT,
     {{0x18DAF110, "ECM", "Engine Control Module", {0x0C, 0x42, 0xF0}},
      {0x18DAF118, "TCM", "Transmission Control Module", {0x0C, 0x11}}},
     IGNITION_SPARK,
     {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2},
     false},
    {"diesel_can",
     TP_CAN_11BIT,
     {{0x7E8, "ECM", "Engine Control Module", {0x5E, 0x61, 0xF0, 0xF7}}},
     IGNITION_COMPRESSION,
     {},
     false},
    {"four_bank",
     TP_CAN_11BIT,
     {{0x7E8, "ECM", "Engine Control Module", {0x1D, 0x55, 0x58}}},
     IGNITION_SPARK,
     {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2, OSL_B3S1, OSL_B3S2, OSL_B4S1, OSL_B4S2},
     true},
    {"iso9141",
     TP_ISO_9141,
     {{0x10, "ECU#1", "Control Module 0x10", {0x0C, 0x1C}}},
     IGNITION_SPARK,
     {OSL_B1S1, OSL_B1S2},
     false},
    {"kwp",
     TP_KWP2000,
     {{0x11, "ECU#1", "Control Module 0x11", {0x0C, 0x1C}}},
     IGNITION_SPARK,
     {OSL_B1S1, OSL_B1S2},
     false},
    {"j1850",
     TP_J1850,
     {{0x10, "ECU#1", "Control Module 0x10", {0x0B, 0x0C}}},
     IGNITION_SPARK,
     {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2},
     false},
};

class Connection : public ::testing::TestWithParam<Row> {};

void ExpectCar(const Row& row, IConnectionManager& manager)
{
    const std::vector<std::shared_ptr<IEcu>> ecus = manager.proxy()->ecus();
    ASSERT_EQ(ecus.size(), row.ecus.size());
    for (std::size_t i = 0; i < ecus.size(); ++i) {
        const ExpectedEcu& expected = row.ecus[i];
        IEcu& ecu = *ecus[i];
        EXPECT_EQ(ecu.id(), expected.id);
        EXPECT_EQ(ecu.name(), expected.name);
        EXPECT_EQ(ecu.description(), expected.description);
        EXPECT_EQ(ecu.transportProtocol(), row.protocol);
        EXPECT_FALSE(ecu.transportProtocolDescription().empty());
        for (uint8_t pid : expected.pids) {
            EXPECT_TRUE(ecu.isSupported(OBD_MODE_CURRENT_DATA, pid, 0)) << std::hex << int(pid);
        }
    }
    IEcu& first = *ecus.front();
    EXPECT_EQ(first.ignitionType(), row.ignition);
    EXPECT_EQ(first.oxygenSensorLocations(), row.oxygenSensors);
    EXPECT_EQ(FuelTrim::isByteBInUse(), row.fuelTrimByteB);
    EXPECT_NE(first.standard(), OBD_STANDARD_UNKNOWN);
    EXPECT_FALSE(first.standardDescription().empty());
}

} // namespace

TEST_P(Connection, FindsTheEcusClosesAndConnectsAgain)
{
    const Row& row = GetParam();
    TranscriptCar car(row.scenario);
    ASSERT_TRUE(car.connect());
    EXPECT_EQ(car.phases(), (std::vector<int>{3, 4}));
    EXPECT_TRUE(car.manager().isConnected());
    ExpectCar(row, car.manager());

    car.manager().closeConnection();
    EXPECT_FALSE(car.manager().isConnected());
    EXPECT_TRUE(car.manager().proxy()->ecus().empty());
    EXPECT_FALSE(car.manager().proxy()->isEnabled());

    ASSERT_TRUE(car.connect(true));
    EXPECT_EQ(car.phases(), (std::vector<int>{3, 4, 0, 3, 4}));
    ExpectCar(row, car.manager());
    // Restoring puts the adapter back to its defaults and resets it first.
    const std::vector<std::string> sent = car.sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 2), (std::vector<std::string>{"ATD", "ATZ"}));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Connection, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.scenario); });

TEST(PipedConnection, ConnectsThroughTheBytePipeAndClosesTheAdapter)
{
    PipedCar car("petrol_can");
    ASSERT_TRUE(car.connect());
    ExpectCar(SCENARIOS[0], car.manager());
    car.manager().closeConnection();
    EXPECT_EQ(car.phases(), (std::vector<int>{3, 4, 0}));
    const std::vector<std::string> commands = car.sim().commands();
    EXPECT_EQ(commands.back(), "ATLP") << "the adapter is put to rest";
}

TEST(PipedConnection, LinkLostDuringTheSetUpEndsInACleanFailure)
{
    VirtualPipedCar car("petrol_can");
    // The link drops halfway through the answer to the first service 06 block.
    car.engine().addFault({"0600", elmsim::FaultKind::Disconnect, 0, 1});
    const uint32_t start = car.now();
    EXPECT_FALSE(car.connect());
    // The set-up's own waits before the drop (the second reads of the
    // acknowledged commands) come to under 3 s of adapter time; a step that
    // waited out a request's time-out on the dead link would pass 4 s.
    EXPECT_LT(car.now() - start, 4000u) << "no step waits out its time-out on a dead link";
    EXPECT_EQ(car.phases(), (std::vector<int>{3}));
    EXPECT_FALSE(car.manager().isConnected());
    EXPECT_FALSE(car.manager().proxy()->isEnabled());
    const std::vector<std::string> commands = car.engine().commandLog();
    EXPECT_EQ(commands.back(), "0600") << "nothing is sent after the link is lost";

    // The GUI opens a new transport; the adapter is restored and connects.
    car.manager().closeConnection();
    ASSERT_TRUE(car.connect(true));
    EXPECT_EQ(car.phases(), (std::vector<int>{3, 0, 3, 4}));
    ExpectCar(SCENARIOS[0], car.manager());
}
