// The library's reads against the simulated car with the faults of an
// adapter and its link switched on (tools/elmsim, LinkFaults): every answer
// sent twice, the copy some time later or glued in front of the next
// answer; an answer lost, or a restart of the chip, while copies come. The
// car's readings repeat as a real car's do (the engine speed's ramp, a warm
// coolant that stays where it is), so a rule of the link that looked at a
// value would show here. Each value read is matched to its own request by
// the simulator's log of the answers it gave. Virtual time, through a real
// byte pipe (virtualpipe.h): the simulator answers at once, and the
// worker's pacing and the copies' delays are the only time that passes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

// A namespace of its own: the suite's files are compiled together in batches.
namespace simulatedfaults {

namespace {

constexpr uint8_t RPM = ParameterIdentifier::PID_ENGINE_RPM;
constexpr uint8_t SPEED = ParameterIdentifier::PID_VEHICLE_SPEED;
constexpr uint8_t COOLANT = ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE;

// The value a service 01 answer (as the simulator wrote it) gives the PID:
// the engine speed in rpm, the speed in km/h, the coolant in degrees.
double ValueIn(const std::string& answer, uint8_t pid)
{
    std::string hex;
    for (char c : answer) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    char name[5];
    std::snprintf(name, sizeof(name), "41%02X", pid);
    const std::size_t at = hex.find(name);
    if (at == std::string::npos || hex.size() < at + 8)
        return NAN;
    const int a = std::stoi(hex.substr(at + 4, 2), nullptr, 16);
    const int b = std::stoi(hex.substr(at + 6, 2), nullptr, 16);
    switch (pid) {
    case RPM:
        return (a * 256 + b) / 4.0;
    case COOLANT:
        return a - 40;
    default:
        return a;
    }
}

struct Read {
    bool ok = false;
    bool right = false; // the value is that of one of its own requests' answers
    double shows = NAN;
};

// The petrol CAN car behind the library's facade, over the virtual pipe.
class SimulatedCar {
public:
    SimulatedCar()
        : m_engine(elmsim::Scenario::load("petrol_can"))
    {
        m_facade = ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
        m_connection = ConnectionServiceBuilder::create(m_facade);
        m_sensors = SensorServiceBuilder::create(m_facade, m_connection);
        m_pipe = std::make_shared<elmtest::VirtualPipe>(m_engine, m_time.clock());
    }
    ~SimulatedCar() { m_facade->connectionManager()->closeConnection(); }

    bool connect() { return m_facade->connectionManager()->openConnection(m_pipe, DLP_AUTOMATIC, false); }

    Read read(uint8_t pid)
    {
        Read read;
        const std::size_t before = m_engine.answerLog().size();
        const auto values = m_sensors->fetchValues(static_cast<ParameterIdentifier::Id>(pid));
        read.ok = values.size() == 1 && values[0]->value && !values[0]->value->value.empty();
        if (!read.ok)
            return read;
        read.shows = std::stod(values[0]->value->value);
        char request[5];
        std::snprintf(request, sizeof(request), "01%02X", pid);
        const auto log = m_engine.answerLog();
        for (std::size_t n = before; n < log.size(); ++n) {
            // The value is shown in whole units.
            if (log[n].command == request && std::fabs(ValueIn(log[n].answer, pid) - read.shows) < 1)
                read.right = true;
        }
        return read;
    }

    uint32_t now() { return m_time.clock().tickMs(); }
    elmsim::Engine& engine() { return m_engine; }

private:
    obd::test::LogCapture m_log;
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::VirtualPipe> m_pipe;
    std::shared_ptr<IObdTorvane> m_facade;
    std::shared_ptr<IConnectionService> m_connection;
    std::shared_ptr<ISensorService> m_sensors;
};

// The reads of a stretch of virtual time, PIDs read in turn.
struct Polled {
    int reads = 0;
    int failed = 0;
    int wrong = 0;
    uint32_t ms = 0;
    std::string notes;

    double perSecond() const { return ms > 0 ? reads * 1000.0 / ms : 0; }
};

Polled Poll(SimulatedCar& car, const std::vector<uint8_t>& pids, uint32_t forMs, std::size_t& turn)
{
    Polled polled;
    const uint32_t start = car.now();
    while (car.now() - start < forMs) {
        const uint8_t pid = pids[turn++ % pids.size()];
        const Read read = car.read(pid);
        ++polled.reads;
        polled.failed += read.ok ? 0 : 1;
        if (read.ok && !read.right) {
            ++polled.wrong;
            polled.notes += "at " + std::to_string(car.now() - start) + " ms PID " + std::to_string(pid) + " showed " +
                            std::to_string(read.shows) + "\n";
        }
    }
    polled.ms = car.now() - start;
    return polled;
}

} // namespace

// Every answer sent twice (the adapter's own answers and the identity's
// too), 30, 100 or 300 ms later or glued in front of the next answer, while
// the engine speed's ramp, a coolant that does not change, or the two with
// the speed in turn are read: at most one value at the onset is another
// request's, none after it, and the reads go at about one per copy's delay
// whatever the value does. An answer lost while copies come fails its read
// and is never stood in for by a copy; a restart of the chip while copies
// come costs no more than its reads. Once the copies end, the link reads at
// its clean pace again within two seconds.
TEST(SimulatedFaults, EveryAnswerSentTwiceIsPassedOverInItsPlace)
{
    struct Row {
        std::string name;
        std::vector<uint8_t> pids;
        std::function<void(elmsim::LinkFaults&)> copies;
        std::function<void(SimulatedCar&)> beside; // another fault while copies come
        double atLeastPerSecond;                   // reads while copies come
        int failedAtMost;
    };
    const auto later = [](int ms) {
        return [ms](elmsim::LinkFaults& f) {
            f.copies = true;
            f.copyDelayMs = ms;
        };
    };
    const auto none = [](SimulatedCar&) {};
    const std::vector<Row> rows = {
        // One read per copy's delay and the worker's pace; the floors keep
        // a quarter of that as margin.
        {"engine speed, copies 30 ms later", {RPM}, later(30), none, 8, 0},
        {"engine speed, copies 100 ms later", {RPM}, later(100), none, 5, 0},
        {"engine speed, copies 300 ms later", {RPM}, later(300), none, 2, 0},
        {"a coolant that does not change, copies 100 ms later", {COOLANT}, later(100), none, 5, 0},
        {"engine speed, speed and coolant in turn, copies 100 ms later", {RPM, SPEED, COOLANT}, later(100), none, 5, 0},
        {"engine speed, copies glued in front of the next answer",
         {RPM},
         [](elmsim::LinkFaults& f) {
             f.copies = true;
             f.copyGlued = true;
         },
         none,
         1,
         0},
        {"engine speed, copies 100 ms later, one answer lost",
         {RPM},
         later(100),
         [](SimulatedCar& car) { car.engine().addFault(elmsim::FaultRule("010C", elmsim::FaultKind::Silence, 20, 1)); },
         5,
         2},
        {"engine speed, copies 100 ms later, the chip restarts",
         {RPM},
         [](elmsim::LinkFaults& f) {
             f.copies = true;
             f.copyDelayMs = 100;
             f.restartAtMs = 3000;
         },
         none,
         4,
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimulatedCar car;
        ASSERT_TRUE(car.connect());
        std::size_t turn = 0;
        const Polled clean = Poll(car, row.pids, 2000, turn);
        elmsim::LinkFaults faults;
        row.copies(faults);
        car.engine().setLinkFaults(faults);
        row.beside(car);
        const Polled onset = Poll(car, row.pids, 1000, turn);
        const Polled during = Poll(car, row.pids, 8000, turn);
        car.engine().setLinkFaults({});
        car.engine().clearFaults();
        const Polled ending = Poll(car, row.pids, 2000, turn);
        const Polled after = Poll(car, row.pids, 2000, turn);
        if (std::getenv("LINK_REPORT") != nullptr) {
            std::printf("%s: clean %.1f/s; copies %.1f/s, %d failed, %d wrong (onset %d); after them %.1f/s, then "
                        "%.1f/s\n",
                        row.name.c_str(), clean.perSecond(), during.perSecond(), onset.failed + during.failed,
                        onset.wrong + during.wrong, onset.wrong, ending.perSecond(), after.perSecond());
        }
        EXPECT_EQ(clean.failed + clean.wrong, 0) << clean.notes;
        EXPECT_LE(onset.wrong, 1) << onset.notes;
        EXPECT_EQ(during.wrong + ending.wrong + after.wrong, 0) << during.notes << ending.notes << after.notes;
        EXPECT_GE(during.perSecond(), row.atLeastPerSecond);
        EXPECT_LE(onset.failed + during.failed, row.failedAtMost) << during.notes;
        EXPECT_EQ(after.failed, 0);
        // Back at the clean pace two seconds after the copies (measured: the
        // same; the periodic proof costs a few percent).
        EXPECT_GE(after.perSecond(), 0.9 * clean.perSecond());
    }
}

} // namespace simulatedfaults
