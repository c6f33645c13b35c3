// The computed parameters read from simulated cars through the connection
// manager, the device proxy, the adapter driver and the reply parser, in
// virtual time. The scenarios' ramps step once per request, and the clock
// moves one second between updates, so a linear ramp is linear in time and
// every expected value can be worked out by hand.

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>

#include "engine.h"
#include "obd/powertrain/batteryvoltage.h"
#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/dieselconsumption.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/fuelconsumption.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "obd/powertrain/gasconsumptionmaf.h"
#include "obd/powertrain/gasconsumptionmap.h"
#include "obd/powertrain/torque.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/connectionmanager.h"
#include "scenario.h"
#include "transcriptconnection.h"
#include "virtualclock.h"

using namespace obd;

namespace {

class ConnectedCar {
public:
    explicit ConnectedCar(const std::string& scenario)
        : m_engine(elmsim::Scenario::load(scenario))
    {
    }
    explicit ConnectedCar(const elmsim::Scenario& scenario)
        : m_engine(scenario)
    {
    }
    ~ConnectedCar() { m_manager->closeConnection(); }

    bool connect()
    {
        m_connection = std::make_shared<elmtest::TranscriptConnection>(m_engine, m_time.clock());
        return m_manager->openConnection(m_connection, DLP_AUTOMATIC, false);
    }
    std::shared_ptr<IObdProxy> proxy() { return m_manager->proxy(); }
    std::shared_ptr<IEcu> ecu() { return m_manager->proxy()->firstEcu(); }
    void advance(uint32_t ms) { m_time.clock().advance(ms); }
    int sent(const std::string& command) const
    {
        int n = 0;
        for (const std::string& c : m_engine.commandLog())
            n += c == command ? 1 : 0;
        return n;
    }

    // A new parameter from the factory for the ECU's own ignition type, one
    // per fetch as the sensor service makes them, updated once.
    std::shared_ptr<PowertrainParameter> fuelFetch(float correction = 1.0f, int ve = 85, float litres = 2.0f)
    {
        auto parameter = FuelConsumptionFactory(ecu(), ecu()->ignitionType(), correction, ve, litres);
        EXPECT_NE(parameter, nullptr);
        if (parameter) {
            EXPECT_EQ(parameter->update(proxy()), TR_SUCCESS);
        }
        return parameter;
    }

private:
    obd::test::ScopedVirtualClock m_time{50000};
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::TranscriptConnection> m_connection;
    // On the heap: to the thread sanitizer's lock-order check, a mutex on
    // the stack of one test and another at the same address in the next are
    // one mutex (a std::mutex announces no end), and it would join their
    // orders into a cycle that no run can take.
    std::unique_ptr<ConnectionManager> m_manager = std::make_unique<ConnectionManager>();
};

double Metric(PowertrainParameter& parameter, const IEcu& ecu)
{
    const auto values = parameter.values(ecu, UNIT_SYSTEM_METRIC);
    EXPECT_EQ(values.size(), 1u);
    const auto* numeric = values.empty() ? nullptr : dynamic_cast<NumericSensorValue*>(values[0].get());
    return numeric ? numeric->numericValue() : -1.0;
}

// petrol_can: speed 0, 4, 8 ... km/h per request, air flow 5 g/s, no lambda.
TEST(ComputedE2e, PetrolCarByAirFlowOnCan)
{
    ConnectedCar car("petrol_can");
    ASSERT_TRUE(car.connect());
    ASSERT_EQ(car.ecu()->ignitionType(), IGNITION_SPARK);

    // Standing: the marker 0.5 l/100 km, which reads 0 MPG.
    auto standing = car.fuelFetch();
    ASSERT_NE(std::dynamic_pointer_cast<GasConsumptionMaf>(standing), nullptr);
    EXPECT_EQ(Metric(*standing, *car.ecu()), 0.5);
    EXPECT_EQ(standing->values(*car.ecu(), UNIT_SYSTEM_IMPERIAL)[0]->textualValue(), "0.0");
    // 5 g/s / (14.7 × 0.745) / 4 km/h × 360, then at 8 km/h.
    EXPECT_NEAR(Metric(*car.fuelFetch(), *car.ecu()), 41.0903, 1e-3);
    EXPECT_NEAR(Metric(*car.fuelFetch(), *car.ecu()), 20.5451, 1e-3);
}

// Adapters that answer a request for several PIDs "NO DATA" (many clones)
// or with its first PID only: the consumption comes from the PIDs asked one
// by one (the combined request is not tried again on this connection), never
// from part of the answer.
TEST(ComputedE2e, ConsumptionWhenTheAdapterRefusesCombinedRequests)
{
    for (elmsim::MultiPid mode : {elmsim::MultiPid::NoData, elmsim::MultiPid::FirstOnly}) {
        SCOPED_TRACE(static_cast<int>(mode));
        for (const char* name : {"petrol_can", "diesel_can"}) {
            SCOPED_TRACE(name);
            elmsim::Scenario scenario = elmsim::Scenario::load(name);
            scenario.adapter.multiPid = mode;
            ConnectedCar car(scenario);
            ASSERT_TRUE(car.connect());
            std::string combined;
            int triedFirst = 0;
            for (int fetch = 0; fetch < 3; ++fetch) {
                car.advance(200);
                auto fuel = car.fuelFetch();
                ASSERT_TRUE(fuel);
                if (combined.empty()) {
                    const std::vector<uint8_t> request = fuel->getRequestData();
                    for (uint8_t byte : request) {
                        char hex[3];
                        std::snprintf(hex, sizeof hex, "%02X", byte);
                        combined += hex;
                    }
                    triedFirst = car.sent(combined);
                }
                const auto values = fuel->values(*car.ecu(), UNIT_SYSTEM_METRIC);
                EXPECT_EQ(values.size(), 1u) << "fetch " << fetch;
            }
            // The first fetch tries it (asked again at most when its "NO
            // DATA" reads like another request's), the later ones do not.
            EXPECT_GE(triedFirst, 1) << combined;
            EXPECT_EQ(car.sent(combined), triedFirst) << combined;
            EXPECT_GE(car.sent("010D"), 3);
        }
    }
}

TEST(ComputedE2e, PetrolCarBoostPowerTorqueAndBattery)
{
    ConnectedCar car("petrol_can");
    ASSERT_TRUE(car.connect());
    auto ecu = car.ecu();

    // Manifold 33 kPa, barometric 101 kPa.
    BoostPressure boost(*ecu);
    EXPECT_EQ(boost.update(car.proxy()), TR_SUCCESS);
    EXPECT_NEAR(boost.pressure(*ecu, UNIT_SYSTEM_METRIC), -68.0, 1e-9);

    // Speed 0 then 4 km/h one second apart, 1500 kg: 1.38909 kW. The engine
    // speed of the second update is 862.5 rpm (raw 3450 / 4).
    Torque first(*ecu, 1500);
    EXPECT_EQ(first.update(car.proxy()), TR_SUCCESS);
    car.advance(1000);
    Torque torque(*ecu, 1500);
    EXPECT_EQ(torque.update(car.proxy()), TR_SUCCESS);
    EnginePower power(*ecu, 1500);
    EXPECT_NEAR(power.power(*ecu, UNIT_SYSTEM_METRIC), 1.38909, 1e-4);
    EXPECT_NEAR(torque.torque(*ecu, UNIT_SYSTEM_METRIC), 1389.09 / (862.5 / 60 * 6.283185307179586), 0.02);

    BatteryVoltage battery;
    EXPECT_EQ(battery.update(car.proxy()), TR_SUCCESS);
    EXPECT_NEAR(battery.voltage(), 12.3, 0.05);
}

// speed_density: manifold 50 kPa, air 25 °C, 100 km/h, engine speed
// 1000 + 250 rpm per request; volumetric efficiency 85 %, 2.0 l.
TEST(ComputedE2e, SpeedDensityCar)
{
    ConnectedCar car("speed_density");
    ASSERT_TRUE(car.connect());
    std::shared_ptr<PowertrainParameter> last;
    for (int cycle = 0; cycle < 4; ++cycle) {
        car.advance(1000);
        last = car.fuelFetch(1.1f);
        ASSERT_NE(std::dynamic_pointer_cast<GasConsumptionMap>(last), nullptr);
    }
    // Fourth cycle: 1750 rpm; 5.44147 l/100 km at 2000 rpm scales with the
    // engine speed; times the correction factor.
    EXPECT_NEAR(Metric(*last, *car.ecu()), 5.44146854796076 * 1750 / 2000 * 1.1, 1e-4);
}

// diesel_can: fuel rate 15 l/h, speed 0, 4, 8 ... km/h; manifold pressure
// 100 + 8 kPa per request, barometric 99 kPa.
TEST(ComputedE2e, DieselCarOnCan)
{
    ConnectedCar car("diesel_can");
    ASSERT_TRUE(car.connect());
    auto ecu = car.ecu();
    ASSERT_EQ(ecu->ignitionType(), IGNITION_COMPRESSION);
    auto standing = car.fuelFetch();
    ASSERT_NE(std::dynamic_pointer_cast<FuelConsumption>(standing), nullptr);
    EXPECT_EQ(Metric(*standing, *ecu), 0.5);
    EXPECT_NEAR(Metric(*car.fuelFetch(), *ecu), 375.0, 1e-9);
    EXPECT_NEAR(Metric(*car.fuelFetch(), *ecu), 187.5, 1e-9);

    for (int k = 0; k < 4; ++k) {
        car.advance(1000);
        BoostPressure boost(*ecu);
        EXPECT_EQ(boost.update(car.proxy()), TR_SUCCESS);
        EXPECT_NEAR(boost.pressure(*ecu, UNIT_SYSTEM_METRIC), 1.0 + 8 * k, 1e-9) << k;
    }
}

// kwp_diesel: one PID per request; air flow 20 + 2 g/s per request, load
// 50.2 %, 100 km/h, commanded equivalence ratio 0.8.
TEST(ComputedE2e, DieselCarOnKwpSamplesOneByOne)
{
    ConnectedCar car("kwp_diesel");
    ASSERT_TRUE(car.connect());
    auto ecu = car.ecu();
    ASSERT_EQ(ecu->transportProtocol(), TP_KWP2000);
    ASSERT_EQ(ecu->ignitionType(), IGNITION_COMPRESSION);
    std::shared_ptr<PowertrainParameter> last;
    for (int cycle = 0; cycle < 3; ++cycle) {
        car.advance(1000);
        last = car.fuelFetch(1.0f);
        ASSERT_NE(std::dynamic_pointer_cast<DieselConsumption>(last), nullptr);
    }
    // Third cycle: 24 g/s / ((0.8 × 14.5) × 0.832) × 0.502 / 100 km/h × 360.
    EXPECT_NEAR(Metric(*last, *ecu), 4.49375, 1e-4);
    ASSERT_EQ(DieselConsumption::sData.size(), 1u);
    EXPECT_EQ(DieselConsumption::sData.begin()->second->history().size(), 3u);

    // A new connection starts without the old samples.
    ConnectedCar again("kwp_diesel");
    ASSERT_TRUE(again.connect());
    EXPECT_TRUE(DieselConsumption::sData.empty());
}

} // namespace
