// A car with two control units where only one answers: the unit without an
// answer has no value, whatever the class, instead of a 0 that reads like a
// measurement (0.0 % throttle for a unit that never spoke).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "computedtesting.h"
#include "fakeecu.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "pidtesthelpers.h"

using namespace obd;
using namespace obd::test;

namespace {

constexpr EcuId ANSWERING = 0x7E8;
constexpr EcuId SILENT = 0x7EA;

// Every service 01 PID of the factory: the first payload the class takes
// from the answering unit gives it a value; the silent unit must have none.
TEST(EcuWithoutAnswer, NoLiveDataClassGivesItAValue)
{
    auto answering = std::make_shared<FakeEcu>(ANSWERING);
    auto silent = std::make_shared<FakeEcu>(SILENT);
    ParameterFactory factory;
    int classes = 0;
    for (int id = 0x01; id <= 0xEF; ++id) {
        const auto pid = static_cast<ParameterIdentifier::Id>(id);
        std::shared_ptr<PowertrainParameter> parameter = factory.createParameter(*answering, pid);
        if (!parameter) {
            continue;
        }
        SCOPED_TRACE(parameter->description() + " (PID " + std::to_string(id) + ")");
        ++classes;
        bool decoded = false;
        for (uint8_t fill : {0x42, 0x01, 0xFF, 0x00}) {
            if (Decode(*parameter, answering, Bytes(40, fill)) > 0) {
                decoded = true;
                break;
            }
        }
        EXPECT_TRUE(decoded);
        for (UnitSystem system : {UNIT_SYSTEM_METRIC, UNIT_SYSTEM_IMPERIAL}) {
            // The monitor status is read through its queries, never as values.
            EXPECT_EQ(parameter->values(*answering, system).empty(), id == ParameterIdentifier::PID_MONITOR_STATUS);
            EXPECT_TRUE(parameter->values(*silent, system).empty()) << parameter->values(*silent, system).size();
        }
    }
    EXPECT_GT(classes, 100);
}

// The computed parameters over a scripted proxy: each member PID is answered
// by the first unit only, over several rounds of their sampling.
class ComputedWithoutAnswer : public ComputedFixture {};

TEST_F(ComputedWithoutAnswer, NoComputedValueForTheSilentUnit)
{
    const std::initializer_list<uint8_t> pids = {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10,
                                                 0x33, 0x44, 0x5E, 0x61, 0x62, 0x63, 0x87};
    for (TransportProtocol transport : {TP_CAN_11BIT, TP_KWP2000}) {
        SCOPED_TRACE(transport);
        ResetComputedParameters();
        proxy = std::make_shared<FakeObdProxy>();
        auto answering = addEcu(ANSWERING, pids, transport);
        auto silent = addEcu(SILENT, pids, transport);
        for (uint8_t pid : pids) {
            answer({0x01, pid}, ANSWERING, {0x41, pid, 0x30, 0x40, 0x50, 0x60, 0x70});
        }
        std::vector<std::shared_ptr<PowertrainParameter>> parameters;
        ParameterFactory factory;
        for (auto id : {ParameterIdentifier::PID_ENGINE_POWER, ParameterIdentifier::PID_ENGINE_TORQUE,
                        ParameterIdentifier::PID_BOOST_PRESSURE}) {
            parameters.push_back(factory.createParameter(*answering, id));
        }
        for (IgnitionType ignition : {IGNITION_SPARK, IGNITION_COMPRESSION}) {
            parameters.push_back(FuelConsumptionFactory(answering, ignition, 1.0f, 85, 2.0f));
        }
        for (const auto& parameter : parameters) {
            ASSERT_TRUE(parameter);
            SCOPED_TRACE(parameter->description());
            for (int round = 0; round < 4; ++round) {
                parameter->update(proxy);
                time.clock().advance(500);
            }
            for (UnitSystem system : {UNIT_SYSTEM_METRIC, UNIT_SYSTEM_IMPERIAL}) {
                EXPECT_TRUE(parameter->values(*silent, system).empty()) << text(*parameter, *silent, system);
            }
        }
    }
}

} // namespace
