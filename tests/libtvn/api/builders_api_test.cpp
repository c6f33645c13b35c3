// Links against the shared bridge library alone: the builders and the
// connection bridge as the program uses them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "memorysettings.h"
#include "obd/services/iobdtorvane.h"
#include "tvn/connectionbridge.h"
#include "tvn/isnumeric.h"
#include "tvn/parametermodelbuilder.h"
#include "tvn/sensormodelbuilder.h"

// Builds the same parameter in two ways, from a library record and from ready parts, to show that
// both overloads can be linked and called.
TEST(ExportedApi, BuildersAreReachable)
{
    // Sensor and value carry the same uid, derived from the PID.
    const int uid = obd::Pid2Uid(obd::ParameterIdentifier::PID_ENGINE_RUNTIME_DTC);
    auto sensor = std::make_shared<obd::SensorDataModel>(
        uid, "Time since trouble codes cleared", UNIT_MINUTE,
        std::make_shared<obd::SensorValueDataModel>(uid, "125", "0", "125", "60"),
        std::make_shared<obd::SensorDataModel::Numeric>(-1, 65536));
    auto data = std::make_shared<obd::ParameterDataModel>(obd::ParameterIdentifier::PID_ENGINE_RUNTIME_DTC,
                                                          "Time since trouble codes cleared",
                                                          std::vector<std::shared_ptr<obd::SensorDataModel>>{sensor});
    const auto parameter = tvn::ParameterModelBuilder::build(data);
    ASSERT_EQ(parameter->sensors.size(), 1u);
    // The raw reading is 125 minutes and the builder turns it into text: 125 = 2 * 60 + 5.
    EXPECT_EQ(parameter->sensors[0]->value->current, "2 hrs 5 min");
    EXPECT_TRUE(tvn::IsNumeric(parameter));
    EXPECT_TRUE(tvn::IsNumeric(tvn::SensorModelBuilder::build(sensor)));
    // Building from parts must keep the sensor object itself, as the pointers are compared.
    EXPECT_EQ(tvn::ParameterModelBuilder::build(parameter->pid, parameter->name, parameter->sensors)->sensors[0],
              parameter->sensors[0]);
}

// Sends bytes through the bridge both ways without an adapter. The listener is declared before the
// bridge, so it outlives it.
TEST(ExportedApi, ConnectionBridgeIsReachable)
{
    class Listener : public obd::IConnectionPhaseListener {
    public:
        void onPhaseChanged(obd::ConnectionPhase) override {}
    } listener;
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    auto bridge = std::make_unique<tvn::ConnectionBridge>(facade->connectionManager(), &listener);
    auto library = bridge->getConnection();
    // Set before the write, so that the '>' in it ends a message and receive finds one with a wait
    // of 0.
    library->setDelimiter('>');
    bridge->write({'O', 'K', '>'});
    std::vector<uint8_t> message;
    EXPECT_TRUE(library->receive(message, 0));
    library->send({'A', 'T', 'I', '\r'});
    tvn::IReadableBridge& writeEnd = *bridge;
    std::vector<uint8_t> out;
    EXPECT_TRUE(writeEnd.read(out));
    EXPECT_TRUE(bridge->invalidate());
    // Ownership moves to a pointer to the interface, through which the bridge is then destroyed.
    // It must still report itself invalid there.
    std::unique_ptr<tvn::IDuplexBridge> owner = std::move(bridge);
    EXPECT_FALSE(owner->isValid());
}
