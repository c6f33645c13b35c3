// The baud-rate search against the simulated adapter in process: the
// simulator garbles both ways while the test bus's rate differs from the
// adapter's, as a real wire does. Every rate at which the adapter does not
// answer costs about a second of real waiting (two unanswered ATI), so the
// cases that need such rates are few; the others start where the adapter is.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "obd/link/databridge.h"
#include "recordingsettings.h"
#include "simulator.h"
#include "transport/serialconfigurator.h"

using namespace torvane;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

// A serial bus whose speed is the simulator's host rate. Rates in `refused`
// are refused as a port would refuse them: the rate asked for is kept.
class SimulatedSerialBus : public ISerialBus {
public:
    SimulatedSerialBus(elmsim::Simulator& sim, int rate, std::set<int> refused)
        : m_sim(sim)
        , m_rate(rate)
        , m_refused(std::move(refused))
    {
        m_sim.setHostBaudRate(rate);
    }

    bool setBaudRate(int rate) override
    {
        m_rate = rate;
        asked.push_back(rate);
        if (m_refused.count(rate))
            return false;
        m_sim.setHostBaudRate(rate);
        return true;
    }
    int baudRate() override { return m_rate; }

    std::vector<int> asked;

private:
    elmsim::Simulator& m_sim;
    int m_rate;
    std::set<int> m_refused;
};

struct Outcome {
    bool configured = false;
    std::vector<int> asked;            // every setBaudRate, in order
    int adapterRate = 0;               // the adapter's rate afterwards
    std::vector<std::string> commands; // what the adapter understood (garbled lines left out)
    std::vector<std::string> errors;
};

struct Rig {
    int adapterRate = 38400;
    elmsim::Family family = elmsim::Family::Elm327;
    std::shared_ptr<SerialDeviceModel> device = std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", "");
    std::set<int> refused;
    std::vector<elmsim::FaultRule> faults;
};

bool readable(const std::string& command)
{
    return std::all_of(command.begin(), command.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
}

Outcome configure(const Rig& rig)
{
    elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
    if (rig.family != elmsim::Family::Elm327)
        scenario.adapter = elmsim::AdapterModel::forFamily(rig.family);
    scenario.adapter.baudRate = rig.adapterRate;
    auto bridge = std::make_shared<obd::DataBridge>();
    elmsim::Simulator sim(scenario);
    for (const elmsim::FaultRule& fault : rig.faults)
        sim.addFault(fault);
    sim.attach(bridge);
    SimulatedSerialBus bus(sim, rig.device->baudrate(), rig.refused);

    obd::test::LogCapture log;
    Outcome outcome;
    outcome.configured = SerialConfigurator(bridge, rig.device, &bus).configure();
    outcome.asked = bus.asked;
    outcome.adapterRate = sim.adapterBaudRate();
    for (const std::string& command : sim.commands()) {
        if (readable(command))
            outcome.commands.push_back(command);
    }
    outcome.errors = log.texts(vantrel::LOG_LEVEL_ERROR);
    sim.detach();
    return outcome;
}

} // namespace

TEST(SerialConfigurator, ProbesUpToTheAdaptersRateThenRaisesIt)
{
    const Outcome outcome = configure({});
    EXPECT_TRUE(outcome.configured);
    EXPECT_THAT(outcome.asked, ElementsAre(9600, 19200, 38400, 115200));
    EXPECT_EQ(outcome.adapterRate, 115200);
    EXPECT_THAT(outcome.commands, Contains("ATZ"));
    EXPECT_THAT(outcome.commands, Contains("ATBRT46"));
    EXPECT_THAT(outcome.commands, Contains("ATBRD23"));
    EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
}

TEST(SerialConfigurator, AutomaticModeWithoutARaise)
{
    struct Row {
        const char* name;
        Rig rig;
        std::vector<int> asked;
        int adapterRate;
        std::vector<std::string> absent;
    };
    Rig obdKey;
    obdKey.family = elmsim::Family::ObdKey;
    obdKey.adapterRate = 9600;
    Rig fast; // a port that cannot do the slower rates reaches 115200 at once
    fast.adapterRate = 115200;
    fast.refused = {9600, 19200, 38400, 57600};
    Rig busRefusesRaise;
    busRefusesRaise.adapterRate = 9600;
    busRefusesRaise.refused = {115200};
    const Row rows[] = {
        // OBDKey adapters do not change their rate: the probed one stays.
        {"OBDKey", obdKey, {9600}, 9600, {"ATBRD23", "ATBRD45"}},
        {"already at 115200", fast, {9600, 19200, 38400, 57600, 115200}, 115200, {"ATBRT46"}},
        // The adapter took ATBRD23 but the port refused 115200: the bus
        // reports the rate asked for, so no lower rate is tried.
        {"bus refuses the raise", busRefusesRaise, {9600, 115200}, 9600, {"ATBRD45", "ATBRD68"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = configure(row.rig);
        EXPECT_TRUE(outcome.configured);
        EXPECT_EQ(outcome.asked, row.asked);
        EXPECT_EQ(outcome.adapterRate, row.adapterRate);
        for (const std::string& command : row.absent)
            EXPECT_THAT(outcome.commands, Not(Contains(command)));
    }
}

TEST(SerialConfigurator, ManualRates)
{
    // The adapter starts at 38400, the user wants 115200: reset and identify
    // at the initial rate, then change.
    Rig initial;
    initial.device = std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", 115200, 38400, "");
    Outcome outcome = configure(initial);
    EXPECT_TRUE(outcome.configured);
    EXPECT_THAT(outcome.commands, ElementsAre("ATZ", "ATI", "AT@1", "ATBRT46", "ATBRD23"));
    EXPECT_THAT(outcome.asked, ElementsAre(38400, 115200));
    EXPECT_EQ(outcome.adapterRate, 115200);

    // An initial rate equal to the manual one, or none: a reset alone.
    for (int initialRate : {0, 38400}) {
        SCOPED_TRACE(initialRate);
        Rig manual;
        manual.device = std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", 38400, initialRate, "");
        outcome = configure(manual);
        EXPECT_TRUE(outcome.configured);
        EXPECT_THAT(outcome.commands, ElementsAre("ATZ"));
        EXPECT_TRUE(outcome.asked.empty());
    }
}

TEST(SerialConfigurator, FailuresAndRetries)
{
    // An adapter that answers at none of the probe rates.
    Rig silent;
    silent.adapterRate = 230400;
    Outcome outcome = configure(silent);
    EXPECT_FALSE(outcome.configured);
    EXPECT_THAT(outcome.asked, ElementsAre(9600, 19200, 38400, 57600, 115200));
    EXPECT_THAT(outcome.errors, ElementsAre("Failed to find initial baud rate"));

    // A reset that fails once: the rate is probed again, then raised.
    Rig resetFails;
    resetFails.adapterRate = 9600;
    resetFails.faults = {elmsim::FaultRule("ATZ", elmsim::FaultKind::Silence, 0, 1)};
    outcome = configure(resetFails);
    EXPECT_TRUE(outcome.configured);
    EXPECT_THAT(outcome.asked, ElementsAre(9600, 9600, 115200));
    EXPECT_THAT(outcome.errors, ElementsAre("Failed to reset interface"));
    EXPECT_EQ(outcome.adapterRate, 115200);
}
