/*
 * Tests the service that lists, describes and reads live data parameters (mode 01) of the current
 * ECU. The fixture puts a fake proxy and a fake ECU at 0x7E8 behind the facade and the
 * process-wide dispatcher; a test opens the facade, scripts answers and fetches. Descriptions and
 * support lists send nothing, whereas values go through the proxy and feed running statistics that
 * belong to the service object. Unit system and vehicle settings are read anew at each call, so
 * changing them between calls shows in the next result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "logcapture.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/services/connectionservice.h"
#include "obd/services/sensorservice.h"
#include "testfacade.h"
#include "virtualclock.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::LogCapture;
using obd::test::TestFacade;

namespace {

using Bytes = std::vector<uint8_t>;

// An ECU whose supported-id list cannot be read.
class BrokenEcu : public FakeEcu {
public:
    using FakeEcu::FakeEcu;
    // Throws where the service asks the ECU object for its list, so the failure arises without an
    // exchange.
    std::vector<uint8_t> supportedIds(ObdMode, uint8_t) override { throw std::runtime_error("bitmap lost"); }
};

struct SensorServiceTest : ::testing::Test {
    // The fake answers at once; on virtual time a caller's wait for it never
    // expires however slowly the machine runs, and no keep-alive is sent.
    obd::test::ScopedVirtualClock time;
    // The declaration order is the order of construction: the service takes the connection, and
    // the connection takes the facade.
    std::shared_ptr<TestFacade> facade = std::make_shared<TestFacade>();
    std::shared_ptr<FakeEcu> ecu = std::make_shared<FakeEcu>(0x7E8);
    std::shared_ptr<IConnectionService> connection = ConnectionServiceBuilder::create(facade);
    std::shared_ptr<ISensorService> service = SensorServiceBuilder::create(facade, connection);

    SensorServiceTest()
    {
        facade->proxy().addEcu(ecu);
        Dispatcher::getInstance().setProxy(facade->fakeProxy());
    }
    // The dispatcher is shared by the whole process, so it is stopped here before the next test
    // sets another proxy.
    ~SensorServiceTest() override { Dispatcher::getInstance().cancel(); }

    // Scripts one speed reading. The answer is 41 0D and a single byte that is the speed in km/h,
    // so 10 reads as "10".
    void speed(uint8_t kmh) { facade->proxy().script({0x01, 0x0D}, {{0x7E8, {0x41, 0x0D, kmh}}}); }
};

TEST_F(SensorServiceTest, WithoutAnEcuEveryCallAnswersEmptyAndLogsNothing)
{
    LogCapture log;
    EXPECT_TRUE(service->fetchSupportedPids().empty());
    EXPECT_FALSE(service->fetchParameter(ParameterIdentifier::PID_VEHICLE_SPEED));
    EXPECT_TRUE(service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED).empty());
    EXPECT_FALSE(service->isSupported(ParameterIdentifier::PID_VEHICLE_SPEED));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(facade->proxy().exchanges().empty());
}

TEST_F(SensorServiceTest, SupportedPidsLeaveOutBitmapsMonitorStatusAndFreezeFrameCode)
{
    // The multiples of 0x20 only announce further ids, and 0x01 and 0x02 are no plain readings. Of
    // the eleven ids, 0x04, 0x0C, 0x21 and 0xE1 remain, in ascending order.
    ecu->setSupportedIds(OBD_MODE_CURRENT_DATA, {0x00, 0x01, 0x02, 0x04, 0x0C, 0x20, 0x21, 0x40, 0xC0, 0xE0, 0xE1});
    facade->open();
    const auto pids = service->fetchSupportedPids();
    EXPECT_EQ(pids,
              (std::vector<ParameterIdentifier::Id>{ParameterIdentifier::Id(0x04), ParameterIdentifier::Id(0x0C),
                                                    ParameterIdentifier::Id(0x21), ParameterIdentifier::Id(0xE1)}));
    EXPECT_TRUE(service->isSupported(ParameterIdentifier::Id(0x0C)));
    // Only the low eight bits of the id are asked for.
    EXPECT_TRUE(service->isSupported(ParameterIdentifier::Id(0x10C)));
    EXPECT_FALSE(service->isSupported(ParameterIdentifier::Id(0x0D)));
    // Another ECU becomes current: its own list counts.
    facade->proxy().addEcu(std::make_shared<FakeEcu>(0x7E9));
    facade->close();
    facade->open();
    facade->ecuManager()->selectEcu(0x7E9);
    // The new ECU has no ids set, so an empty result shows that nothing of the first ECU's list
    // was kept.
    EXPECT_TRUE(service->fetchSupportedPids().empty());
}

TEST_F(SensorServiceTest, ParameterDescriptionFollowsTheUnitSystemAndSendsNothing)
{
    facade->open();
    auto parameter = service->fetchParameter(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->id, ParameterIdentifier::PID_VEHICLE_SPEED);
    EXPECT_EQ(parameter->description, "Vehicle Speed Sensor");
    ASSERT_EQ(parameter->sensors.size(), 1u);
    const auto& sensor = *parameter->sensors[0];
    // The sensor carries the uid derived from its parameter id, which links a description to the
    // values fetched later.
    EXPECT_EQ(sensor.uid, Pid2Uid(ParameterIdentifier::PID_VEHICLE_SPEED));
    EXPECT_EQ(sensor.unit, UNIT_KMH);
    ASSERT_TRUE(sensor.numeric);
    EXPECT_EQ(sensor.numeric->min, 0);
    EXPECT_EQ(sensor.numeric->max, 255);
    // A description holds unit and limits but no reading, because nothing has been requested from
    // the ECU.
    EXPECT_FALSE(sensor.value);

    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    // The parameter has to be fetched again, as the new unit system is expected in a new
    // description.
    parameter = service->fetchParameter(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->sensors[0]->unit, UNIT_MPH);
    EXPECT_EQ(parameter->sensors[0]->numeric->max, 159); // 158.45 mph rounded up
    EXPECT_TRUE(facade->proxy().exchanges().empty());
}

TEST_F(SensorServiceTest, UnknownParameterIsLoggedByTheDescriptionOnly)
{
    facade->open();
    LogCapture log;
    // The loop covers bitmap ids, gaps in the known range and ids beyond it. The log prints them
    // in decimal, so 0x1FF appears as 511.
    for (int id : {0x00, 0x20, 0x41, 0x4F, 0xF0, 0x1FF}) {
        EXPECT_FALSE(service->fetchParameter(ParameterIdentifier::Id(id))) << id;
        EXPECT_EQ(log.count("No such parameter (" + std::to_string(id) + ")"), 1) << id;
        // Cleared between the two calls, so that the silence of fetchValues() is checked apart
        // from the entry written by fetchParameter().
        log.clear();
        EXPECT_TRUE(service->fetchValues(ParameterIdentifier::Id(id)).empty()) << id;
        EXPECT_TRUE(log.entries().empty()) << id;
    }
    EXPECT_TRUE(facade->proxy().exchanges().empty());
}

// The samples 10, 20 and 30 are fed in turn, and the statistics after each show which ones were
// counted.
TEST_F(SensorServiceTest, ValuesCarryReadingsAndRunningStatistics)
{
    facade->open();
    speed(10);
    auto models = service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_TRUE(models[0]->value);
    EXPECT_EQ(models[0]->value->value, "10");
    EXPECT_EQ(models[0]->value->minimum, "10");
    EXPECT_EQ(models[0]->value->maximum, "10");
    EXPECT_EQ(models[0]->value->average, "10");
    EXPECT_EQ(models[0]->unit, UNIT_KMH);
    ASSERT_TRUE(models[0]->numeric);

    speed(20);
    models = service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->value->value, "20");
    EXPECT_EQ(models[0]->value->minimum, "10");
    EXPECT_EQ(models[0]->value->maximum, "20");
    // (10 + 20) / 2 is 15; the minimum stays at the first sample while the value and maximum move
    // to the second.
    EXPECT_EQ(models[0]->value->average, "15");
    EXPECT_EQ(facade->proxy().exchanges().back().request, (Bytes{0x01, 0x0D}));

    // A request without an accepted answer changes no statistics.
    facade->proxy().script({0x01, 0x0D}, {{0x7E8, {0x7F, 0x01, 0x12}}}, TR_SUCCESS);
    // The transport reports success, but 7F is a refusal, so the content of the answer decides and
    // no model is returned.
    EXPECT_TRUE(service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED).empty());
    speed(30);
    models = service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(models.size(), 1u);
    // (10 + 20 + 30) / 3 is 20. A refused request counted as zero would have pulled the average
    // down to 15.
    EXPECT_EQ(models[0]->value->average, "20");

    // Another service keeps statistics of its own.
    auto other = SensorServiceBuilder::create(facade, connection);
    EXPECT_NE(other.get(), service.get());
    models = other->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(models.size(), 1u);
    // The script still answers 30. The first service has a minimum of 10 by now, so 30 can only
    // come from statistics begun afresh.
    EXPECT_EQ(models[0]->value->minimum, "30");
}

TEST_F(SensorServiceTest, ImperialSamplesStartTheirOwnStatistics)
{
    facade->open();
    speed(100);
    // Only the sample matters here; it opens the km/h statistics that the later mph reading must
    // not join.
    service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    speed(50);
    auto models = service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->unit, UNIT_MPH);
    // 50 km/h is 31.07 mph, shown as 31. Value, maximum and average agree because this is the
    // first sample in the new unit.
    EXPECT_EQ(models[0]->value->value, "31");
    EXPECT_EQ(models[0]->value->maximum, "31") << "the 100 km/h sample must not count as 100 mph";
    EXPECT_EQ(models[0]->value->average, "31");
}

TEST_F(SensorServiceTest, ComputedParametersFollowTheVehicleSettingsOfEachRequest)
{
    // Speed, air flow and load: both the petrol (air flow) and the diesel
    // estimate could serve the fuel consumption.
    ecu->setSupportedIds(OBD_MODE_CURRENT_DATA, {0x04, 0x0D, 0x10});
    ecu->setIgnitionType(IGNITION_SPARK);
    facade->open();
    LogCapture log;
    // The first request of a fetch; the dispatcher's keep-alive of an idle
    // link (01 00) may come at any moment and is passed over.
    auto firstRequest = [this](ParameterIdentifier::Id id) {
        // Exchanges before this mark belong to earlier fetches. If nothing but keep-alives follows
        // it, the lambda returns an empty request.
        const size_t before = facade->proxy().exchanges().size();
        service->fetchValues(id);
        const auto exchanges = facade->proxy().exchanges();
        for (size_t i = before; i < exchanges.size(); ++i) {
            if (exchanges[i].request != Bytes{0x01, 0x00})
                return exchanges[i].request;
        }
        return Bytes{};
    };

    // The ECU's own ignition type picks the petrol estimate.
    EXPECT_EQ(firstRequest(ParameterIdentifier::PID_FUEL_CONSUMPTION), (Bytes{0x01, 0x0D, 0x10}));
    // An override of the fuel type counts from the next request on.
    facade->settings()->setIgnitionType(IGNITION_COMPRESSION);
    // The changed ignition type has no effect while the override is off, so the petrol request is
    // expected once more.
    EXPECT_EQ(firstRequest(ParameterIdentifier::PID_FUEL_CONSUMPTION), (Bytes{0x01, 0x0D, 0x10}));
    facade->settings()->setFuelTypeOverride(true);
    const Bytes diesel = firstRequest(ParameterIdentifier::PID_FUEL_CONSUMPTION);
    ASSERT_FALSE(diesel.empty());
    // The byte after the mode is the first id asked for. The petrol request began with 0x0D, so
    // the air flow in this place shows that another estimate was chosen.
    EXPECT_EQ(diesel[1], ParameterIdentifier::PID_AIR_FLOW_RATE);
    auto parameter = service->fetchParameter(ParameterIdentifier::PID_FUEL_CONSUMPTION);
    ASSERT_TRUE(parameter);
    // Whichever estimate is chosen, the parameter keeps the id the caller asked for.
    EXPECT_EQ(parameter->id, ParameterIdentifier::PID_FUEL_CONSUMPTION);

    // Power and torque take the configured weight, never the factory's fallback.
    for (auto id : {ParameterIdentifier::PID_ENGINE_POWER, ParameterIdentifier::PID_ENGINE_TORQUE,
                    ParameterIdentifier::PID_BATTERY_VOLTAGE}) {
        parameter = service->fetchParameter(id);
        ASSERT_TRUE(parameter) << id;
        EXPECT_EQ(parameter->id, id);
        EXPECT_FALSE(parameter->sensors.empty()) << id;
    }
    // The capture has been running since the facade was opened, so it also covers the calls above;
    // a missing weight would have left an entry.
    EXPECT_EQ(log.count("EnginePower created without setting the vehicle weight"), 0);
    EXPECT_EQ(log.count("Torque created without setting the vehicle weight"), 0);
}

TEST_F(SensorServiceTest, FailuresBelowAServiceCallDoNotReachTheCaller)
{
    auto broken = std::make_shared<BrokenEcu>(0x7E9);
    facade->proxy().addEcu(broken);
    facade->open();
    facade->ecuManager()->selectEcu(0x7E9);
    LogCapture log;
    EXPECT_TRUE(service->fetchSupportedPids().empty());
    // The entry names the method and the reason, while the caller sees only an empty list.
    EXPECT_EQ(log.count("SensorService::fetchSupportedPids failed: bitmap lost"), 1);

    // A decoder or parser that throws on the worker ends the fetch as a failure.
    facade->ecuManager()->selectEcu(0x7E8);
    // The healthy ECU is selected again, so this failure comes from the exchange and not from the
    // ECU object.
    facade->proxy().scriptThrow({0x01, 0x0D}, [] { throw std::out_of_range("short answer"); });
    EXPECT_TRUE(service->fetchValues(ParameterIdentifier::PID_VEHICLE_SPEED).empty());
}

// Limits are widened to whole numbers so that no reading falls outside them: the maximum goes up
// (99.6 to 100) and a fractional minimum goes down (-0.3 to -1). Whole values such as -40 and 0
// stay, but a positive minimum of 5 is expected as 4. A maximum beyond the int range stops at
// 2147483647.
TEST(SensorServiceLimits, WholeNumberDisplayLimits)
{
    struct Case {
        double min, max;
        int lo, hi;
    };
    const Case cases[] = {
        {0, 255, 0, 255},
        {-40, 215, -40, 215},
        {0, 99.6, 0, 100},
        {5, 10, 4, 10},
        {-128, 127.99, -128, 128},
        {-0.5, 0.5, -1, 1},
        {-100, 99.22, -100, 100},
        {-0.3, 0.9, -1, 1},
        {-64, 63.5, -64, 64},
        {0, 0, 0, 0},
        {0, 4294967295.0, 0, 2147483647},
    };
    for (const Case& c : cases) {
        const auto limits = SensorService::roundLimits(c.min, c.max);
        // The input range is printed on failure, since the cases have no names.
        EXPECT_EQ(limits.first, c.lo) << c.min << ".." << c.max;
        EXPECT_EQ(limits.second, c.hi) << c.min << ".." << c.max;
    }
}

} // namespace
