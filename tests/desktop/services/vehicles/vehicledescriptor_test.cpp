// The vehicle profile record: its defaults, its id, and map getters that
// replace what the caller's map held.
#include <gtest/gtest.h>

#include "services/vehicles/vehicledescriptor.h"

namespace torvane {
namespace {

// The five-text constructor takes no numbers, so the numeric values checked here come from the
// record's own defaults: 0, 1.0, 85, 2.0 and 1500.
TEST(VehicleDescriptorTest, BuiltFromTextsAloneCarriesTheDefaults)
{
    const VehicleDescriptor vehicle("", "", "", "", "");
    EXPECT_EQ(vehicle.fuelType(), 0);
    EXPECT_FLOAT_EQ(vehicle.fuelCorrectionFactor(), 1.0f);
    EXPECT_EQ(vehicle.volumetricEfficiency(), 85);
    EXPECT_FLOAT_EQ(vehicle.engineDisplacement(), 2.0f);
    EXPECT_EQ(vehicle.curbWeight(), 1500);
    // Joining the five texts checks them in one go, since the result is empty only when each part
    // is.
    EXPECT_EQ(vehicle.name() + vehicle.licensePlate() + vehicle.vin() + vehicle.modelYear() + vehicle.avatar(), "");
    const obd::CDateTime last = vehicle.lastConnected();
    EXPECT_EQ(last.year() + last.month() + last.day() + last.hour() + last.minute() + last.second(), 0u)
        << "never connected: all six fields 0";
    // Each map starts with an entry under key 1, so a getter that returned early or merely added
    // to the map would fail the empty checks below.
    VehicleDescriptor::SensorMap sensors{{1, {}}};
    VehicleDescriptor::UidMap graph{{1, {}}};
    VehicleDescriptor::UidMap grid{{1, {}}};
    vehicle.sensors(sensors);
    vehicle.graph(graph);
    vehicle.graphGrid(grid);
    EXPECT_TRUE(sensors.empty());
    EXPECT_TRUE(graph.empty());
    EXPECT_TRUE(grid.empty());
}

TEST(VehicleDescriptorTest, IdIsTheLicencePlateAndTheFieldsAreKept)
{
    // Every number differs from its default (2 against 0, 90 against 85, 1300 against 1500), so an
    // argument dropped or put in the wrong field shows up.
    const VehicleDescriptor vehicle("Golf", "B-XY 123", "WVWZZZ1KZBW123456", "2011", "/home/u/golf.png", 2, 1.1f, 90,
                                    1.6f, 1300);
    EXPECT_EQ(vehicle.id(), "B-XY 123");
    EXPECT_EQ(vehicle.licensePlate(), vehicle.id());
    EXPECT_EQ(vehicle.name(), "Golf");
    EXPECT_EQ(vehicle.vin(), "WVWZZZ1KZBW123456");
    EXPECT_EQ(vehicle.modelYear(), "2011");
    EXPECT_EQ(vehicle.avatar(), "/home/u/golf.png");
    EXPECT_EQ(vehicle.fuelType(), 2);
    EXPECT_FLOAT_EQ(vehicle.fuelCorrectionFactor(), 1.1f);
    EXPECT_EQ(vehicle.volumetricEfficiency(), 90);
    EXPECT_FLOAT_EQ(vehicle.engineDisplacement(), 1.6f);
    EXPECT_EQ(vehicle.curbWeight(), 1300);
}

TEST(VehicleDescriptorTest, MapGettersReplaceTheCallersEntries)
{
    VehicleDescriptor vehicle("Golf", "B-XY 123", "", "", "");
    vehicle.setSensors({{0x7E8, {obd::ParameterIdentifier::Id(12), obd::ParameterIdentifier::Id(13)}}});
    vehicle.setGraph({{0x7E8, {120}}});
    // The grid gets another key and other values than the graph, so a mix-up of the two maps
    // cannot pass.
    vehicle.setGraphGrid({{0x7E9, {130, 131}}});
    vehicle.setLastConnected(obd::CDateTime(2023, 7, 15, 14, 30, 5));

    // The caller's map holds a foreign key and the right key with an empty list. Clearing must
    // drop 0x7E9, and 0x7E8 must end up with 12 and 13; a plain insert would keep both old
    // entries.
    VehicleDescriptor::SensorMap sensors{{0x7E9, {obd::ParameterIdentifier::Id(5)}}, {0x7E8, {}}};
    vehicle.sensors(sensors);
    EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{
                           {0x7E8, {obd::ParameterIdentifier::Id(12), obd::ParameterIdentifier::Id(13)}}}));
    VehicleDescriptor::UidMap graph{{1, {10}}};
    vehicle.graph(graph);
    EXPECT_EQ(graph, (VehicleDescriptor::UidMap{{0x7E8, {120}}}));
    VehicleDescriptor::UidMap grid{{1, {10}}};
    vehicle.graphGrid(grid);
    EXPECT_EQ(grid, (VehicleDescriptor::UidMap{{0x7E9, {130, 131}}}));
    // Single digits are padded in the text: month 7 becomes 07 and second 5 becomes 05.
    EXPECT_EQ(vehicle.lastConnected().toString(), "2023-07-15 14:30:05");
}

} // namespace
} // namespace torvane
