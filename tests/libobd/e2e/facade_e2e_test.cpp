// Live data through the library's facade, as the GUI and the bridge library
// use it: a facade over a settings store, the connection service and a
// sensor service, a connection to the simulated petrol car over a byte pipe,
// every supported PID read with its values and units, a switch to imperial
// units, and the close.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine.h"
#include "memorysettings.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

class ConnectionJournal : public vantrel::Observer<IConnectionServiceObserver> {
public:
    explicit ConnectionJournal(IConnectionService& service) { attachTo(&service); }
    void onConnectionOpened() override { add("open"); }
    void onEcuChanged() override { add("ecu"); }
    void onConnectionClosed() override { add("close"); }
    std::vector<std::string> calls()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

private:
    void add(const char* call)
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(call);
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

const SensorDataModel* findSensor(const std::vector<std::shared_ptr<SensorDataModel>>& sensors, int uid)
{
    for (const auto& sensor : sensors) {
        if (sensor->uid == uid) {
            return sensor.get();
        }
    }
    return nullptr;
}

TEST(FacadeEndToEnd, LiveDataOfThePetrolCarInBothUnitSystems)
{
    obd::test::ScopedVirtualClock time;
    auto store = std::make_shared<obd::test::MemorySettings>();
    auto facade = ObdTorvaneBuilder::create(store);
    ASSERT_TRUE(facade);
    auto connection = ConnectionServiceBuilder::create(facade);
    auto sensors = SensorServiceBuilder::create(facade, connection);
    ASSERT_TRUE(connection && sensors);
    ConnectionJournal journal(*connection);

    // The adapter answers in virtual time through a real byte pipe.
    elmsim::Engine engine(elmsim::Scenario::load("petrol_can"));
    auto bridge = std::make_shared<elmtest::VirtualPipe>(engine, time.clock());
    facade->connectionManager()->attachLoggers(bridge);

    ASSERT_TRUE(facade->connectionManager()->openConnection(bridge, DLP_AUTOMATIC, false));
    EXPECT_TRUE(connection->isConnected());
    EXPECT_EQ(journal.calls(), (std::vector<std::string>{"open"}));
    std::vector<EcuId> ids;
    facade->ecuManager()->ecuIds(ids);
    EXPECT_EQ(ids, (std::vector<EcuId>{0x7E8, 0x7E9}));
    ASSERT_TRUE(facade->ecuManager()->currentEcu());
    EXPECT_EQ(facade->ecuManager()->currentEcu()->id(), 0x7E8u);
    EXPECT_FALSE(connection->standardDescription().empty());

    const auto pids = sensors->fetchSupportedPids();
    ASSERT_GE(pids.size(), 30u);
    // The ECU offers the computed parameters beside its own PIDs: fuel
    // consumption, battery voltage, engine power, torque and boost pressure.
    for (int computed : {0xF0, 0xF4, 0xF5, 0xF6, 0xF7}) {
        EXPECT_NE(std::find(pids.begin(), pids.end(), computed), pids.end()) << computed;
    }
    for (ParameterIdentifier::Id pid : pids) {
        EXPECT_TRUE(sensors->isSupported(pid)) << pid;
        auto parameter = sensors->fetchParameter(pid);
        if (pid == ParameterIdentifier::PID_MONITOR_STATUS_THIS_CYCLE) {
            // Monitor status of this drive cycle is read by the diagnostics,
            // not as live data.
            EXPECT_FALSE(parameter);
            continue;
        }
        ASSERT_TRUE(parameter) << pid;
        EXPECT_EQ(parameter->id, pid);
        EXPECT_FALSE(parameter->sensors.empty()) << pid;
        auto values = sensors->fetchValues(pid);
        // Power and torque are estimated from the change of the vehicle
        // speed: the first fetch has none yet.
        for (int again = 0;
             values.empty() && again < 3 &&
             (pid == ParameterIdentifier::PID_ENGINE_POWER || pid == ParameterIdentifier::PID_ENGINE_TORQUE);
             ++again) {
            values = sensors->fetchValues(pid);
        }
        ASSERT_FALSE(values.empty()) << pid;
        for (const auto& sensor : values) {
            ASSERT_TRUE(sensor->value) << pid;
            EXPECT_EQ(sensor->value->uid, sensor->uid) << pid;
            EXPECT_FALSE(sensor->value->value.empty()) << pid << " sensor " << sensor->uid;
            EXPECT_FALSE(sensor->description.empty()) << pid;
            const SensorDataModel* described = findSensor(parameter->sensors, sensor->uid);
            ASSERT_TRUE(described) << pid << " sensor " << sensor->uid;
            EXPECT_EQ(sensor->unit, described->unit) << pid;
            EXPECT_EQ(static_cast<bool>(sensor->numeric), static_cast<bool>(described->numeric)) << pid;
            if (sensor->numeric) {
                EXPECT_FALSE(sensor->value->average.empty()) << pid;
                EXPECT_LE(sensor->numeric->min, sensor->numeric->max) << pid;
            }
        }
    }

    // Known readings of the scenario in metric units.
    auto coolant = sensors->fetchValues(ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE);
    ASSERT_EQ(coolant.size(), 1u);
    EXPECT_EQ(coolant[0]->unit, UNIT_CELSIUS);
    auto speed = sensors->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0]->unit, UNIT_KMH);
    auto air = sensors->fetchValues(ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE);
    ASSERT_EQ(air.size(), 1u);
    EXPECT_EQ(air[0]->value->value, "28"); // 0x44 - 40

    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    coolant = sensors->fetchValues(ParameterIdentifier::PID_ENGINE_COOLANT_TEMPERATURE);
    ASSERT_EQ(coolant.size(), 1u);
    EXPECT_EQ(coolant[0]->unit, UNIT_FAHRENHEIT);
    speed = sensors->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0]->unit, UNIT_MPH);
    air = sensors->fetchValues(ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE);
    ASSERT_EQ(air.size(), 1u);
    EXPECT_EQ(air[0]->unit, UNIT_FAHRENHEIT);
    // The statistics start again in the new units: no Celsius sample counts.
    EXPECT_EQ(air[0]->value->minimum, air[0]->value->value);
    EXPECT_EQ(air[0]->value->maximum, air[0]->value->value);
    auto description = sensors->fetchParameter(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->sensors.at(0)->unit, UNIT_MPH);

    facade->connectionManager()->closeConnection();
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(journal.calls(), (std::vector<std::string>{"open", "ecu", "close"}));
    EXPECT_FALSE(facade->ecuManager()->currentEcu());
    EXPECT_TRUE(sensors->fetchSupportedPids().empty());
    EXPECT_TRUE(sensors->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED).empty());

    facade->connectionManager()->detachLoggers(bridge);
}

} // namespace
