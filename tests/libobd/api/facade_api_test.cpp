// Links against the shared library alone: every call here must be exported.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "memorysettings.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"

namespace {

// Builds the facade over an in-memory settings store, then the connection and sensor services on
// top of it, and checks what they answer while nothing is connected. The observer has empty
// callbacks and attaches itself on construction, which exercises registration alone. The sensor
// data models are built by hand at the end and need none of the services.
class Observer : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    explicit Observer(obd::IConnectionService& service) { attachTo(&service); }
    void onConnectionOpened() override {}
    void onEcuChanged() override {}
    void onConnectionClosed() override {}
};

TEST(ExportedApi, FacadeServicesAndDataModelsAreReachable)
{
    auto store = std::make_shared<obd::test::MemorySettings>();
    auto facade = obd::ObdTorvaneBuilder::create(store);
    ASSERT_TRUE(facade);
    facade->settings()->setUnitSystem(obd::UNIT_SYSTEM_IMPERIAL);
    // Starts at a value the setting doesn't use, so a read that leaves it untouched would show.
    int stored = -1;
    EXPECT_TRUE(store->getInt("common/unitsystem", stored));
    // Reads the store directly, which proves the facade wrote the imperial choice through to it,
    // as the integer 1.
    EXPECT_EQ(stored, 1);

    auto connection = obd::ConnectionServiceBuilder::create(facade);
    ASSERT_TRUE(connection);
    // Declared after the connection, so it is destroyed before this test's hold on the connection
    // is released.
    Observer observer(*connection);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connection->standardDescription(), "");
    EXPECT_FALSE(connection->device());

    auto sensors = obd::SensorServiceBuilder::create(facade, connection);
    ASSERT_TRUE(sensors);
    EXPECT_TRUE(sensors->fetchSupportedPids().empty());
    EXPECT_FALSE(sensors->fetchParameter(obd::ParameterIdentifier::PID_ENGINE_RPM));
    EXPECT_TRUE(sensors->fetchValues(obd::ParameterIdentifier::PID_ENGINE_RPM).empty());
    EXPECT_FALSE(sensors->isSupported(obd::ParameterIdentifier::PID_ENGINE_RPM));
    EXPECT_FALSE(facade->ecuManager()->currentEcu());
    EXPECT_FALSE(facade->connectionNotifier()->isConnected());
    EXPECT_FALSE(facade->connectionManager()->isConnected());

    auto reading = std::make_shared<obd::SensorValueDataModel>(120, "800", "750", "900", "810");
    auto numeric = std::make_shared<obd::SensorDataModel::Numeric>(0, 16384);
    auto sensor = std::make_shared<obd::SensorDataModel>(120, "Engine RPM", UNIT_RPM, reading, numeric);
    obd::ParameterDataModel parameter(obd::ParameterIdentifier::PID_ENGINE_RPM, "Engine RPM", {sensor});
    obd::ParameterDataModel copy(parameter);
    // The reading must still be reachable from the copy through its sensor list; at() throws if
    // the list came out empty.
    EXPECT_EQ(copy.sensors.at(0)->value->average, "810");
    EXPECT_EQ(obd::SensorDataModel(*sensor).numeric->max, 16384);
    // A reading made from just an id and a text has an empty minimum.
    EXPECT_EQ(obd::SensorValueDataModel(121, "x").minimum, "");
}

} // namespace
