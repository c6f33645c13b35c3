// The live-data PIDs of one value, the fuel trims, oxygen sensors, status
// PIDs, monitor status and freeze-frame code read from the simulated cars the
// way the library reads them: the connection manager sets up the simulated
// ELM327 through the byte pipe and finds the ECUs; each PID class then runs
// its request through the device proxy and the adapter driver.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "obd/powertrain/fueltrim.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/connectionmanager.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

#include "obd/powertrain/absoluteevapsystemvaporpressure.h"
#include "obd/powertrain/absolutefuelrailpressure.h"
#include "obd/powertrain/absoluteloadvalue.h"
#include "obd/powertrain/absolutethrottlepositionb.h"
#include "obd/powertrain/absolutethrottlepositionc.h"
#include "obd/powertrain/acceleratorpedalpositiond.h"
#include "obd/powertrain/acceleratorpedalpositione.h"
#include "obd/powertrain/acceleratorpedalpositionf.h"
#include "obd/powertrain/actualtorque.h"
#include "obd/powertrain/airflowrate.h"
#include "obd/powertrain/alcoholfuelpercentage.h"
#include "obd/powertrain/ambientairtemperature.h"
#include "obd/powertrain/auxiliaryinputstatus.h"
#include "obd/powertrain/barometricpressure.h"
#include "obd/powertrain/batterypackremainingcharge.h"
#include "obd/powertrain/calculatedengineload.h"
#include "obd/powertrain/catalysttemperaturebank1sensor1.h"
#include "obd/powertrain/catalysttemperaturebank1sensor2.h"
#include "obd/powertrain/catalysttemperaturebank2sensor1.h"
#include "obd/powertrain/catalysttemperaturebank2sensor2.h"
#include "obd/powertrain/commandedegr.h"
#include "obd/powertrain/commandedfar.h"
#include "obd/powertrain/commandedthrottleactuatorcontrol.h"
#include "obd/powertrain/controlmodulevoltage.h"
#include "obd/powertrain/distancetraveled.h"
#include "obd/powertrain/egrerror.h"
#include "obd/powertrain/emissionstandard.h"
#include "obd/powertrain/enginecoolanttemperature.h"
#include "obd/powertrain/enginefuelrate.h"
#include "obd/powertrain/engineoiltemperature.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/powertrain/engineruntime.h"
#include "obd/powertrain/engineruntimedtc.h"
#include "obd/powertrain/engineruntimemil.h"
#include "obd/powertrain/evaporativepurge.h"
#include "obd/powertrain/evapsystemvaporpressure.h"
#include "obd/powertrain/freezeframetroublecode.h"
#include "obd/powertrain/fuelinjectiontiming.h"
#include "obd/powertrain/fuellevelinput.h"
#include "obd/powertrain/fuelpressure.h"
#include "obd/powertrain/fuelrailpressure.h"
#include "obd/powertrain/fuelsystem.h"
#include "obd/powertrain/fueltypeparameter.h"
#include "obd/powertrain/intakeairtemperature.h"
#include "obd/powertrain/longtermfueltrimbank1.h"
#include "obd/powertrain/longtermfueltrimbank2.h"
#include "obd/powertrain/longtermsecondaryfueltrimbank1.h"
#include "obd/powertrain/longtermsecondaryfueltrimbank2.h"
#include "obd/powertrain/manifoldpressure.h"
#include "obd/powertrain/mildistance.h"
#include "obd/powertrain/monitorstatus.h"
#include "obd/powertrain/monitorstatusthiscycle.h"
#include "obd/powertrain/oxygensensor1bank1.h"
#include "obd/powertrain/oxygensensor1bank2.h"
#include "obd/powertrain/oxygensensor1erc.h"
#include "obd/powertrain/oxygensensor2bank1.h"
#include "obd/powertrain/oxygensensor2bank2.h"
#include "obd/powertrain/oxygensensor2erc.h"
#include "obd/powertrain/oxygensensor3bank1.h"
#include "obd/powertrain/oxygensensor3bank2.h"
#include "obd/powertrain/oxygensensor3erc.h"
#include "obd/powertrain/oxygensensor4bank1.h"
#include "obd/powertrain/oxygensensor4bank2.h"
#include "obd/powertrain/oxygensensor4erc.h"
#include "obd/powertrain/oxygensensor5erc.h"
#include "obd/powertrain/oxygensensor6erc.h"
#include "obd/powertrain/oxygensensor7erc.h"
#include "obd/powertrain/oxygensensor8erc.h"
#include "obd/powertrain/oxygensensorervsensor1.h"
#include "obd/powertrain/oxygensensorervsensor2.h"
#include "obd/powertrain/oxygensensorervsensor3.h"
#include "obd/powertrain/oxygensensorervsensor4.h"
#include "obd/powertrain/oxygensensorervsensor5.h"
#include "obd/powertrain/oxygensensorervsensor6.h"
#include "obd/powertrain/oxygensensorervsensor7.h"
#include "obd/powertrain/oxygensensorervsensor8.h"
#include "obd/powertrain/oxygensensorspresent13.h"
#include "obd/powertrain/oxygensensorspresent1d.h"
#include "obd/powertrain/referencetorque.h"
#include "obd/powertrain/relativeacceleratorpedalposition.h"
#include "obd/powertrain/relativefuelrailpressure.h"
#include "obd/powertrain/relativethrottleposition.h"
#include "obd/powertrain/requestedtorque.h"
#include "obd/powertrain/saestandard.h"
#include "obd/powertrain/secondaryairstatus.h"
#include "obd/powertrain/shorttermfueltrimbank1.h"
#include "obd/powertrain/shorttermfueltrimbank2.h"
#include "obd/powertrain/shorttermsecondaryfueltrimbank1.h"
#include "obd/powertrain/shorttermsecondaryfueltrimbank2.h"
#include "obd/powertrain/testequipmentconfiguration1.h"
#include "obd/powertrain/testequipmentconfiguration2.h"

using namespace obd;

namespace {

using Texts = std::vector<std::string>;
using MakePid = std::function<std::shared_ptr<PowertrainParameter>(const IEcu&)>;

// Builds the factory for a PID class whose constructor takes the ECU, the service and a third
// argument of 0. P has to derive from PowertrainParameter, because std::function converts the
// std::shared_ptr<P> made by the lambda to a pointer to that base. A class with another
// constructor needs a lambda of its own in the map below.
template <typename P>
MakePid Make()
{
    // Nothing is captured: the ECU comes in with each call, so one stored factory serves every ECU
    // of both cars, and each call gives a fresh object that holds no answer from an earlier read.
    return [](const IEcu& ecu) { return std::make_shared<P>(ecu, OBD_MODE_CURRENT_DATA, 0); };
}

// Every service 01 PID of this part of the library, by PID.
const std::map<uint8_t, MakePid>& Classes()
{
    // Built on the first call and kept for the rest of the run. The keys have gaps, such as 0x0D
    // and 0x11, and ReadEverySupportedPid passes over a PID that falls into one. The two monitor
    // status classes take the ECU alone, hence their own lambdas. The catalyst temperatures run by
    // sensor, then by bank: 0x3D is bank 2 sensor 1 and 0x3E is bank 1 sensor 2, so the order of
    // the class names is no guide to the keys.
    static const std::map<uint8_t, MakePid> classes = {
        {0x01, [](const IEcu& ecu) { return std::make_shared<MonitorStatus>(ecu); }},
        {0x03, Make<FuelSystem>()},
        {0x04, Make<CalculatedEngineLoad>()},
        {0x05, Make<EngineCoolantTemperature>()},
        {0x06, Make<ShortTermFuelTrimBank1>()},
        {0x07, Make<LongTermFuelTrimBank1>()},
        {0x08, Make<ShortTermFuelTrimBank2>()},
        {0x09, Make<LongTermFuelTrimBank2>()},
        {0x0A, Make<FuelPressure>()},
        {0x0B, Make<ManifoldPressure>()},
        {0x0C, Make<EngineRpm>()},
        {0x0F, Make<IntakeAirTemperature>()},
        {0x10, Make<AirFlowRate>()},
        {0x12, Make<SecondaryAirStatus>()},
        {0x13, Make<OxygenSensorsPresent13>()},
        {0x14, Make<OxygenSensor1Bank1>()},
        {0x15, Make<OxygenSensor2Bank1>()},
        {0x16, Make<OxygenSensor3Bank1>()},
        {0x17, Make<OxygenSensor4Bank1>()},
        {0x18, Make<OxygenSensor1Bank2>()},
        {0x19, Make<OxygenSensor2Bank2>()},
        {0x1A, Make<OxygenSensor3Bank2>()},
        {0x1B, Make<OxygenSensor4Bank2>()},
        {0x1C, Make<SaeStandard>()},
        {0x1D, Make<OxygenSensorsPresent1d>()},
        {0x1E, Make<AuxiliaryInputStatus>()},
        {0x1F, Make<EngineRuntime>()},
        {0x21, Make<MilDistance>()},
        {0x22, Make<RelativeFuelRailPressure>()},
        {0x23, Make<FuelRailPressure>()},
        {0x24, Make<OxygenSensorErvSensor1>()},
        {0x25, Make<OxygenSensorErvSensor2>()},
        {0x26, Make<OxygenSensorErvSensor3>()},
        {0x27, Make<OxygenSensorErvSensor4>()},
        {0x28, Make<OxygenSensorErvSensor5>()},
        {0x29, Make<OxygenSensorErvSensor6>()},
        {0x2A, Make<OxygenSensorErvSensor7>()},
        {0x2B, Make<OxygenSensorErvSensor8>()},
        {0x2C, Make<CommandedEgr>()},
        {0x2D, Make<EgrError>()},
        {0x2E, Make<EvaporativePurge>()},
        {0x2F, Make<FuelLevelInput>()},
        {0x31, Make<DistanceTraveled>()},
        {0x33, Make<BarometricPressure>()},
        {0x34, Make<OxygenSensor1Erc>()},
        {0x35, Make<OxygenSensor2Erc>()},
        {0x36, Make<OxygenSensor3Erc>()},
        {0x37, Make<OxygenSensor4Erc>()},
        {0x38, Make<OxygenSensor5Erc>()},
        {0x39, Make<OxygenSensor6Erc>()},
        {0x3A, Make<OxygenSensor7Erc>()},
        {0x3B, Make<OxygenSensor8Erc>()},
        {0x3C, Make<CatalystTemperatureBank1Sensor1>()},
        {0x3D, Make<CatalystTemperatureBank2Sensor1>()},
        {0x3E, Make<CatalystTemperatureBank1Sensor2>()},
        {0x3F, Make<CatalystTemperatureBank2Sensor2>()},
        {0x41, [](const IEcu& ecu) { return std::make_shared<MonitorStatusThisCycle>(ecu); }},
        {0x42, Make<ControlModuleVoltage>()},
        {0x43, Make<AbsoluteLoadValue>()},
        {0x44, Make<CommandedFar>()},
        {0x45, Make<RelativeThrottlePosition>()},
        {0x46, Make<AmbientAirTemperature>()},
        {0x47, Make<AbsoluteThrottlePositionB>()},
        {0x48, Make<AbsoluteThrottlePositionC>()},
        {0x49, Make<AcceleratorPedalPositionD>()},
        {0x4A, Make<AcceleratorPedalPositionE>()},
        {0x4B, Make<AcceleratorPedalPositionF>()},
        {0x4C, Make<CommandedThrottleActuatorControl>()},
        {0x4D, Make<EngineRuntimeMil>()},
        {0x4E, Make<EngineRuntimeDtc>()},
        {0x4F, Make<TestEquipmentConfiguration1>()},
        {0x50, Make<TestEquipmentConfiguration2>()},
        {0x51, Make<FuelTypeParameter>()},
        {0x52, Make<AlcoholFuelPercentage>()},
        {0x53, Make<AbsoluteEvapSystemVaporPressure>()},
        {0x54, Make<EvapSystemVaporPressure>()},
        {0x55, Make<ShortTermSecondaryFuelTrimBank1>()},
        {0x56, Make<LongTermSecondaryFuelTrimBank1>()},
        {0x57, Make<ShortTermSecondaryFuelTrimBank2>()},
        {0x58, Make<LongTermSecondaryFuelTrimBank2>()},
        {0x59, Make<AbsoluteFuelRailPressure>()},
        {0x5A, Make<RelativeAcceleratorPedalPosition>()},
        {0x5B, Make<BatteryPackRemainingCharge>()},
        {0x5C, Make<EngineOilTemperature>()},
        {0x5D, Make<FuelInjectionTiming>()},
        {0x5E, Make<EngineFuelRate>()},
        {0x5F, Make<EmissionStandard>()},
        {0x61, Make<RequestedTorque>()},
        {0x62, Make<ActualTorque>()},
        {0x63, Make<ReferenceTorque>()},
    };
    // Handed out by reference, so that the iterators of two separate calls, such as a find
    // compared with an end, belong to the same map.
    return classes;
}

// The PIDs that show no live value of their own.
bool ShowsNoValues(uint8_t pid)
{
    // For these four, values() has to come back empty, and for every other PID in the map it must
    // not. Status PIDs that show text, such as 0x03 or 0x1C, therefore do not belong here. A class
    // that starts or stops showing values needs this list changed with it, or
    // ReadEverySupportedPid fails.
    return pid == 0x01 || pid == 0x41 || pid == 0x4F || pid == 0x50;
}

// One simulated car, connected as the GUI connects: a byte pipe to the
// simulator and the connection manager's set-up and ECU discovery.
class LiveDataCar {
public:
    // Connects during construction. A failure is only remembered in m_connected, since a
    // GoogleTest ASSERT cannot be used in a constructor; the tests therefore ask connected()
    // before they go on to the proxy.
    LiveDataCar(const std::string& scenario, obd::test::VirtualClock& clock)
        : m_engine(elmsim::Scenario::load(scenario))
    {
        // The pipe works on this car's own engine and on the clock passed in, so both have to
        // outlive it. The manager already exists here, because its member initializer runs before
        // the constructor's body.
        m_bridge = std::make_shared<elmtest::VirtualPipe>(m_engine, clock);
        // With DLP_AUTOMATIC the protocol is searched for instead of given, and false connects
        // without asking for an adapter reset first. The ECUs that the tests look up later are
        // those found during this call.
        m_connected = m_manager->openConnection(m_bridge, DLP_AUTOMATIC, false);
    }
    // Runs whether or not the connection was opened. Closing here, in the destructor's body, comes
    // before any member is destroyed, so the manager still has its pipe and the pipe its engine
    // while the link is shut down.
    ~LiveDataCar() { m_manager->closeConnection(); }

    // The result of the one attempt made at construction; it is not updated if the link fails
    // later.
    bool connected() const { return m_connected; }
    std::shared_ptr<IObdProxy> proxy() { return m_manager->proxy(); }
    // Looks the ECU up by its address, such as 0x7E8, in the connected proxy. Callers check the
    // pointer for null before they use it.
    std::shared_ptr<IEcu> ecu(EcuId id) { return m_manager->proxy()->ecu(id); }

private:
    // Declared first and so destroyed last: members go in reverse order, which takes the manager
    // down before the pipe and the pipe before the engine it was built on.
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::VirtualPipe> m_bridge;
    // On the heap: to the thread sanitizer's lock-order check, a mutex on
    // the stack of one test and another at the same address in the next are
    // one mutex (a std::mutex announces no end), and it would join their
    // orders into a cycle that no run can take.
    std::unique_ptr<ConnectionManager> m_manager = std::make_unique<ConnectionManager>();
    bool m_connected = false;
};

// Each car is connected once and shared by the tests below.
class LiveDataPids : public ::testing::Test {
protected:
    // The adapter answers in virtual time: its pauses take no real time.
    static void SetUpTestSuite() { s_time = std::make_unique<obd::test::ScopedVirtualClock>(); }
    // Runs once, after the last test of the suite. Clearing the map also leaves nothing behind for
    // a repeated run in the same process, which then connects new cars on a new clock.
    static void TearDownTestSuite()
    {
        // The cars have to go before the clock: each destructor still closes its connection, and
        // its pipe was built on the clock that s_time owns. The other way round, the link would be
        // shut down with that clock already gone.
        s_cars.clear();
        s_time.reset();
    }

    // Connects the car at its first use and returns the same one afterwards, so whichever test
    // runs first pays for the set-up and a test can also be run alone. The reference stays good
    // until TearDownTestSuite, because each car sits on the heap and later insertions into the map
    // do not move it.
    static LiveDataCar& car(const std::string& scenario)
    {
        // For a name not seen before, operator[] inserts an empty pointer, which the next lines
        // fill. A car that failed to connect stays in the map too: it is not tried again, and
        // every test that uses it fails at its own connected() check.
        auto& car = s_cars[scenario];
        if (!car)
            car = std::make_unique<LiveDataCar>(scenario, s_time->clock());
        return *car;
    }

private:
    // Exists only between SetUpTestSuite and TearDownTestSuite. car() dereferences it without a
    // check, so no car can be asked for outside the suite's tests.
    static std::unique_ptr<obd::test::ScopedVirtualClock> s_time;
    static std::map<std::string, std::unique_ptr<LiveDataCar>> s_cars;
};

std::unique_ptr<obd::test::ScopedVirtualClock> LiveDataPids::s_time;
std::map<std::string, std::unique_ptr<LiveDataCar>> LiveDataPids::s_cars;

// Keeps the order and the number of the values, so comparing the result with an expected list also
// catches a missing, an extra or a swapped value. The pointers have to be non-null.
Texts TextsOf(const std::vector<std::shared_ptr<SensorValue>>& values)
{
    Texts texts;
    for (const auto& value : values)
        texts.push_back(value->textualValue());
    return texts;
}

// Every PID of this part that an ECU lists as supported is asked once and
// shows a value for that ECU (the status-only PIDs none).
void ReadEverySupportedPid(LiveDataCar& car)
{
    // An ASSERT returns from this helper only, not from the test that called it. That is enough
    // here because each calling test does nothing after the call.
    ASSERT_TRUE(car.connected());
    const auto ecus = car.proxy()->ecus();
    ASSERT_FALSE(ecus.empty());
    // Counts reads, not different PIDs: one that two ECUs support counts twice.
    int read = 0;
    for (const auto& ecu : ecus) {
        for (uint8_t id : ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0)) {
            // A car may support PIDs that have no class in the map; they are skipped without a
            // failure and are not counted.
            auto found = Classes().find(id);
            if (found == Classes().end())
                continue;
            // std::hex stays in force for the rest of the message, and the cast makes the PID
            // print as a number: PID 0x0C shows as "c", where a plain uint8_t would be written as
            // a control character.
            SCOPED_TRACE(testing::Message() << std::hex << "ECU " << ecu->id() << " PID " << int(id));
            auto pid = found->second(*ecu);
            // The request goes out here, once. Both values() calls below work on the answer it
            // stored, so the metric and imperial lists describe the same moment. A failed request
            // ends the whole walk, as there would be nothing to compare.
            ASSERT_EQ(pid->update(car.proxy()), TR_SUCCESS);
            const auto metric = pid->values(*ecu, UNIT_SYSTEM_METRIC);
            const auto imperial = pid->values(*ecu, UNIT_SYSTEM_IMPERIAL);
            // Checks both directions: a PID with live values must show at least one, and a
            // status-only PID must show none.
            EXPECT_EQ(metric.empty(), ShowsNoValues(id));
            EXPECT_EQ(metric.size(), imperial.size());
            // An upper bound, not an equality: an ECU may show fewer values than the sensors its
            // class describes, but no value may lack a description.
            EXPECT_LE(metric.size(), pid->sensorInfo(*ecu).size());
            ++read;
        }
    }
    // Keeps the test from passing on an empty walk, for instance if discovery found ECUs but their
    // lists of supported PIDs came back empty or matched hardly any class.
    EXPECT_GT(read, 10);
}

TEST_F(LiveDataPids, EverySupportedPidOfThePetrolCar)
{
    ReadEverySupportedPid(car("petrol_can"));
}

TEST_F(LiveDataPids, EverySupportedPidOfTheDieselCar)
{
    ReadEverySupportedPid(car("diesel_can"));
}

// One expected answer: the texts that a PID shows for one ECU in each unit system, in the order of
// its values. PID 0x14 has two, "0.450" and "0.0". A value without an imperial unit repeats its
// metric text, and "NA" counts as a value like any other.
struct Reading {
    EcuId ecu;
    uint8_t pid;
    Texts metric;
    Texts imperial;
};

// Expects a connected car, which the callers check. A failed ASSERT drops the readings still to
// come, while a wrong text is only recorded and the list goes on.
void ExpectReadings(LiveDataCar& car, const std::vector<Reading>& readings)
{
    for (const auto& r : readings) {
        SCOPED_TRACE(testing::Message() << std::hex << "ECU " << r.ecu << " PID " << int(r.pid));
        auto ecu = car.ecu(r.ecu);
        ASSERT_NE(ecu, nullptr);
        // Tells a car that does not list the PID apart from a request that failed. A reading added
        // to a table needs its PID in the scenario's supported list as well as in its answers.
        ASSERT_TRUE(ecu->isSupported(OBD_MODE_CURRENT_DATA, r.pid, 0));
        // at() throws for a PID without a class, such as 0x0D, so a wrong table entry shows up as
        // a failed test instead of being skipped as in ReadEverySupportedPid.
        auto pid = Classes().at(r.pid)(*ecu);
        ASSERT_EQ(pid->update(car.proxy()), TR_SUCCESS);
        EXPECT_EQ(TextsOf(pid->values(*ecu, UNIT_SYSTEM_METRIC)), r.metric);
        EXPECT_EQ(TextsOf(pid->values(*ecu, UNIT_SYSTEM_IMPERIAL)), r.imperial);
    }
}

// The car is shared, and other tests may have asked it the same PIDs before. A reading belongs in
// this table only if the car answers it alike each time; a value that changes from answer to
// answer would depend on the order of the tests.
TEST_F(LiveDataPids, PetrolCarValues)
{
    ASSERT_TRUE(car("petrol_can").connected());
    // Whole-number texts are cut off, not rounded: 28 °C is 82.4 °F and shows "82", and on the
    // second ECU 72 °C is 161.6 °F and shows "161". Texts with decimals are rounded: 5.00 g/s is
    // 0.66 lb/min and shows "0.7". PID 0x42 is listed for both ECUs with different voltages, 14.00
    // and 13.99, so an answer credited to the wrong ECU would be noticed.
    ExpectReadings(car("petrol_can"), {
                                          {0x7E8, 0x03, {"Closed loop (1)", "NA"}, {"Closed loop (1)", "NA"}},
                                          {0x7E8, 0x07, {"1.6"}, {"1.6"}},
                                          {0x7E8, 0x0B, {"33.0"}, {"9.7"}},
                                          {0x7E8, 0x0F, {"28"}, {"82"}},
                                          {0x7E8, 0x10, {"5.00"}, {"0.7"}},
                                          {0x7E8, 0x13, {"B1S1, B1S2"}, {"B1S1, B1S2"}},
                                          {0x7E8, 0x14, {"0.450", "0.0"}, {"0.450", "0.0"}},
                                          {0x7E8, 0x15, {"0.225", "-0.8"}, {"0.225", "-0.8"}},
                                          {0x7E8, 0x1C, {"OBD II (California ARB)"}, {"OBD II (California ARB)"}},
                                          {0x7E8, 0x1F, {"600"}, {"600"}},
                                          {0x7E8, 0x21, {"42"}, {"26"}},
                                          {0x7E8, 0x2E, {"25.1"}, {"25.1"}},
                                          {0x7E8, 0x2F, {"70.2"}, {"70.2"}},
                                          {0x7E8, 0x31, {"300"}, {"186"}},
                                          {0x7E8, 0x33, {"101"}, {"29.8"}},
                                          {0x7E8, 0x3C, {"680"}, {"1256"}},
                                          {0x7E8, 0x42, {"14.00"}, {"14.00"}},
                                          {0x7E8, 0x43, {"35.3"}, {"35.3"}},
                                          {0x7E8, 0x44, {"1.000"}, {"1.000"}},
                                          {0x7E8, 0x45, {"10.2"}, {"10.2"}},
                                          {0x7E8, 0x46, {"20"}, {"68"}},
                                          {0x7E8, 0x47, {"20.0"}, {"20.0"}},
                                          {0x7E8, 0x49, {"18.0"}, {"18.0"}},
                                          {0x7E8, 0x4A, {"9.0"}, {"9.0"}},
                                          {0x7E8, 0x4C, {"12.5"}, {"12.5"}},
                                          {0x7E8, 0x4D, {"30"}, {"30"}},
                                          {0x7E8, 0x4E, {"1000"}, {"1000"}},
                                          {0x7E8, 0x51, {"Gasoline/Petrol"}, {"Gasoline/Petrol"}},
                                          {0x7E8, 0x52, {"5.1"}, {"5.1"}},
                                          {0x7E8, 0x53, {"100.000"}, {"401.46"}},
                                          {0x7E8, 0x55, {"0.0"}, {"0.0"}},
                                          {0x7E8, 0x56, {"-1.6"}, {"-1.6"}},
                                          {0x7E8, 0x5A, {"7.8"}, {"7.8"}},
                                          {0x7E8, 0x5C, {"80"}, {"176"}},
                                          {0x7E9, 0x04, {"9.4"}, {"9.4"}},
                                          {0x7E9, 0x05, {"72"}, {"161"}},
                                          {0x7E9, 0x42, {"13.99"}, {"13.99"}},
                                      });
}

TEST_F(LiveDataPids, DieselCarValues)
{
    ASSERT_TRUE(car("diesel_can").connected());
    // The same cutting off shows here: 600 km is 372.8 miles and reads "372", and 22 °C is 71.6 °F
    // and reads "71".
    ExpectReadings(car("diesel_can"), {
                                          // A diesel reports no fuel system: a valid answer, shown as such.
                                          {0x7E8, 0x03, {"NA", "NA"}, {"NA", "NA"}},
                                          {0x7E8, 0x0F, {"22"}, {"71"}},
                                          {0x7E8, 0x1C, {"EOBD"}, {"EOBD"}},
                                          {0x7E8, 0x1F, {"1200"}, {"1200"}},
                                          {0x7E8, 0x21, {"160"}, {"99"}},
                                          {0x7E8, 0x23, {"40000"}, {"5801.5"}},
                                          {0x7E8, 0x2C, {"20.0"}, {"20.0"}},
                                          {0x7E8, 0x2D, {"0.0"}, {"0.0"}},
                                          {0x7E8, 0x31, {"600"}, {"372"}},
                                          {0x7E8, 0x33, {"99"}, {"29.2"}},
                                          {0x7E8, 0x3C, {"410"}, {"770"}},
                                          {0x7E8, 0x42, {"14.19"}, {"14.19"}},
                                          {0x7E8, 0x43, {"25.1"}, {"25.1"}},
                                          {0x7E8, 0x46, {"18"}, {"64"}},
                                          {0x7E8, 0x49, {"18.0"}, {"18.0"}},
                                          {0x7E8, 0x4D, {"60"}, {"60"}},
                                          {0x7E8, 0x4E, {"1500"}, {"1500"}},
                                          {0x7E8, 0x51, {"Diesel"}, {"Diesel"}},
                                          {0x7E8, 0x5C, {"85"}, {"185"}},
                                          {0x7E8, 0x5D, {"1.00"}, {"1.00"}},
                                          {0x7E8, 0x5E, {"15.00"}, {"15.00"}},
                                          {0x7E8, 0x61, {"15.0"}, {"15.0"}},
                                          {0x7E8, 0x62, {"35.0"}, {"35.0"}},
                                          {0x7E8, 0x63, {"400.0"}, {"400.0"}},
                                      });
}

TEST_F(LiveDataPids, MonitorStatusOfBothCars)
{
    struct Row {
        const char* scenario;
        IgnitionType ignition;
        unsigned codes;
        ReadinessMonitorTest monitor;
    };
    // The monitor differs with the ignition type because the two types give the same status bit
    // different meanings: catalyst for spark, NMHC catalyst for compression. Each row thus also
    // checks that the bits are read for the right kind of engine.
    const Row rows[] = {
        {"petrol_can", IGNITION_SPARK, 2, RMT_CATALYST},
        {"diesel_can", IGNITION_COMPRESSION, 1, RMT_NMHC_CATALYST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        LiveDataCar& connected = car(row.scenario);
        ASSERT_TRUE(connected.connected());
        auto ecu = connected.ecu(0x7E8);
        ASSERT_NE(ecu, nullptr);
        // Made directly and not through Classes(), which hands out base class pointers; the
        // getters below are called on the concrete type.
        MonitorStatus status(*ecu);
        ASSERT_EQ(status.update(connected.proxy()), TR_SUCCESS);
        EXPECT_TRUE(status.isMalfunctionIndicatorLightOn(*ecu));
        EXPECT_EQ(status.getNumberOfErrors(*ecu), row.codes);
        EXPECT_EQ(status.getIgnitionType(*ecu), row.ignition);
        EXPECT_TRUE(status.isTestAvailable(*ecu, row.monitor));
        EXPECT_TRUE(status.isTestComplete(*ecu, RMT_MISFIRE));
    }
}

// Reads the stored code first and then a value kept with it, through the same coolant class that
// serves live data.
TEST_F(LiveDataPids, FreezeFrameOfBothCars)
{
    struct Row {
        const char* scenario;
        const char* code;
        const char* coolant;
    };
    const Row rows[] = {{"petrol_can", "P0300", "83"}, {"diesel_can", "P2002", "80"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        LiveDataCar& connected = car(row.scenario);
        ASSERT_TRUE(connected.connected());
        auto ecu = connected.ecu(0x7E8);
        ASSERT_NE(ecu, nullptr);
        FreezeFrameTroubleCode code(*ecu, 0);
        ASSERT_EQ(code.update(connected.proxy()), TR_SUCCESS);
        // Has to come before the next line, which dereferences the pointer.
        ASSERT_NE(code.getTroubleCode(*ecu), nullptr);
        EXPECT_EQ(code.getTroubleCode(*ecu)->code, row.code);
        // A list of exactly one text: the code is also shown as an ordinary value, and nothing is
        // shown beside it.
        EXPECT_EQ(TextsOf(code.values(*ecu, UNIT_SYSTEM_METRIC)), Texts{row.code});

        // The service passed here is what sets this read apart from the live one: Make() gives the
        // same class OBD_MODE_CURRENT_DATA. The expected "83" and "80" are therefore the
        // temperatures in the freeze frame, not those of the running engine.
        EngineCoolantTemperature coolant(*ecu, OBD_MODE_FREEZE_FRAME, 0);
        ASSERT_EQ(coolant.update(connected.proxy()), TR_SUCCESS);
        EXPECT_EQ(TextsOf(coolant.values(*ecu, UNIT_SYSTEM_METRIC)), Texts{row.coolant});
    }
}

} // namespace
