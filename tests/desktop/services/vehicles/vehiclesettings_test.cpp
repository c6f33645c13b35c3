// The profile store over a settings store in memory: what it reads back from
// stored profiles (missing, broken and out-of-range values, id lists), the
// layout it writes, when it writes, and values that must survive any number
// of write and read cycles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/tracelogger.h"
#include "logcapture.h"
#include "recordingsettings.h"
#include "services/constants.h"
#include "services/vehicles/vehiclesettings.h"

namespace torvane {
namespace {

using test::RecordingSettings;
using Pid = obd::ParameterIdentifier::Id;
using Vehicles = std::vector<std::shared_ptr<VehicleDescriptor>>;

// A stored profile n with every field present and valid.
void putProfile(RecordingSettings& store, int n, const std::string& plate)
{
    // Entries count from 1, as QSettings numbers arrays. Neither vehicles/size nor any of the id
    // lists is written here, so a test has to put the count itself before a load finds the
    // profile.
    const std::string base = "vehicles/" + std::to_string(n) + "/";
    store.put(base + "name", "Car " + plate);
    store.put(base + "licenseplate", plate);
    store.put(base + "vin", "VIN" + plate);
    store.put(base + "modelyear", "2015");
    store.put(base + "avatar", "/pics/" + plate + ".png");
    store.put(base + "lastconnected", "0");
    store.put(base + "fueltype", "1");
    // Factor and displacement are stored as whole hundredths: "100" loads as 1.0 and "200" below
    // as 2.0.
    store.put(base + "fuelcorrectionfactor", "100");
    store.put(base + "volumetricefficiency", "85");
    store.put(base + "enginedisplacement", "200");
    store.put(base + "curbweight", "1500");
}

Vehicles load(const std::shared_ptr<RecordingSettings>& store)
{
    // The temporary store object is gone when this returns; the records live on through their
    // shared pointers. Its destructor runs too, so a load also covers what happens at exit.
    return VehicleSettings(store).vehicles();
}

std::vector<std::string> ids(const Vehicles& vehicles)
{
    // Keeps the order of the profiles, so comparing the result checks their sequence as well as
    // which ones are there.
    std::vector<std::string> result;
    for (const auto& vehicle : vehicles)
        result.push_back(vehicle->id());
    return result;
}

bool neverConnected(const obd::CDateTime& value)
{
    // A stored 0 that was converted as a point in time would give a date around 1970 and fail
    // here; only a record whose six fields are all zero passes.
    return value.year() == 0 && value.month() == 0 && value.day() == 0 && value.hour() == 0 && value.minute() == 0 &&
           value.second() == 0;
}

TEST(VehicleSettingsLoadTest, MissingCountMeansNoProfiles)
{
    auto store = std::make_shared<RecordingSettings>();
    // The capture has to exist before the load, or messages logged while loading would be missed.
    obd::test::LogCapture log;
    EXPECT_TRUE(load(store).empty());
    EXPECT_TRUE(log.entries().empty());
}

// An entry without its name or plate is no profile: it is dropped, and the
// damage is told (the program's store keeps the file aside, see the file test).
TEST(VehicleSettingsLoadTest, ProfileWithoutNameOrPlateIsDroppedAndTheDamageLogged)
{
    auto store = std::make_shared<RecordingSettings>();
    // The count covers all four entries, including the two broken below. A and D survive in their
    // order, which gives the "2 of 4" in the expected message.
    store->put("vehicles/size", "4");
    putProfile(*store, 1, "A");
    putProfile(*store, 2, "B");
    putProfile(*store, 3, "C");
    putProfile(*store, 4, "D");
    store->erase("vehicles/2/name");
    store->erase("vehicles/3/licenseplate");
    obd::test::LogCapture log;
    EXPECT_EQ(ids(load(store)), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              std::vector<std::string>{"The vehicle profiles in the settings file are damaged: 2 of 4 read"});
}

TEST(VehicleSettingsLoadTest, MissingVinModelYearOrAvatarIsLoggedAndLoaded)
{
    auto store = std::make_shared<RecordingSettings>();
    store->put("vehicles/size", "1");
    putProfile(*store, 1, "A");
    store->erase("vehicles/1/vin");
    store->erase("vehicles/1/modelyear");
    store->erase("vehicles/1/avatar");
    obd::test::LogCapture log;
    const Vehicles vehicles = load(store);
    ASSERT_EQ(vehicles.size(), 1u);
    // The joined text is empty only if each of the three fields is, so one comparison covers them
    // all.
    EXPECT_EQ(vehicles[0]->vin() + vehicles[0]->modelYear() + vehicles[0]->avatar(), "");
    // Comparing vectors pins the number of messages and the order in which texts() returns them,
    // not only their wording.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              (std::vector<std::string>{"Failed to restore avatar", "Failed to restore model year",
                                        "Failed to restore vin"}));
}

// Names longer than the forms take (a file edited by hand) are cut after
// whole characters; the picture's path is not a name.
TEST(VehicleSettingsLoadTest, OverlongNamesAreCutToWhatTheFormsTake)
{
    auto store = std::make_shared<RecordingSettings>();
    store->put("vehicles/size", "1");
    putProfile(*store, 1, "A");
    // "ö" is two bytes in UTF-8: the cut counts characters.
    std::string name;
    for (int i = 0; i < kMaxNameLength + 40; ++i)
        name += "\xC3\xB6";
    // One character over the limit, the smallest length that must be cut.
    const std::string longText(kMaxNameLength + 1, '7');
    // The path has 1015 characters. It shows that the avatar is exempt only as long as
    // kMaxNameLength stays below that.
    const std::string path = "/home/user/" + std::string(1000, 'p') + ".png";
    store->put("vehicles/1/name", name);
    store->put("vehicles/1/licenseplate", longText);
    store->put("vehicles/1/vin", longText);
    store->put("vehicles/1/modelyear", longText);
    store->put("vehicles/1/avatar", path);
    const Vehicles vehicles = load(store);
    ASSERT_EQ(vehicles.size(), 1u);
    // substr counts bytes, hence twice the limit for two-byte characters. A cut by bytes would
    // leave only half as many characters and fail here.
    EXPECT_EQ(vehicles[0]->name(), name.substr(0, 2 * kMaxNameLength));
    EXPECT_EQ(vehicles[0]->licensePlate(), longText.substr(0, kMaxNameLength));
    EXPECT_EQ(vehicles[0]->vin(), longText.substr(0, kMaxNameLength));
    EXPECT_EQ(vehicles[0]->modelYear(), longText.substr(0, kMaxNameLength));
    EXPECT_EQ(vehicles[0]->avatar(), path);
}

// One stored numeric field and what the record holds after loading.
struct NumberCase {
    // Last part of the key under vehicles/1/. It also picks the getter in the test body, so a new
    // key needs a branch there.
    const char* key;
    const char* stored; // nullptr: absent
    // A double for integer and fractional fields alike; the test narrows it to float before
    // comparing.
    double expected;
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.key << "=" << (c.stored ? c.stored : "<absent>");
}

class VehicleSettingsNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VehicleSettingsNumberTest, ReadsStoredValueOrDefault)
{
    const NumberCase& c = GetParam();
    auto store = std::make_shared<RecordingSettings>();
    store->put("vehicles/size", "1");
    // The valid profile goes in first and the case then replaces or erases one key, so the field
    // under test is the only one that can differ from a good profile.
    putProfile(*store, 1, "A");
    const std::string key = std::string("vehicles/1/") + c.key;
    if (c.stored)
        store->put(key, c.stored);
    else
        store->erase(key);
    const Vehicles vehicles = load(store);
    ASSERT_EQ(vehicles.size(), 1u);
    const VehicleDescriptor& v = *vehicles[0];
    const std::string field = c.key;
    double actual = 0;
    if (field == "fueltype")
        actual = v.fuelType();
    else if (field == "fuelcorrectionfactor")
        actual = v.fuelCorrectionFactor();
    else if (field == "volumetricefficiency")
        actual = v.volumetricEfficiency();
    else if (field == "enginedisplacement")
        actual = v.engineDisplacement();
    else if (field == "curbweight")
        actual = v.curbWeight();
    // Both sides are narrowed to float because a double 1.05 and a float 1.05 are different
    // numbers; the macro then allows a few units in the last place.
    EXPECT_FLOAT_EQ(static_cast<float>(actual), static_cast<float>(c.expected))
        << c.key << " stored as " << (c.stored ? c.stored : "<absent>");
}

// The cases sit on the edges of each range. Fuel type 3 and -1 fall back to 0; volumetric
// efficiency keeps 1 and 100, while 0 and 101 become 85; a curb weight below 1 becomes 1500. Text
// that is no number gives the same default as an absent key, and "210" loads as 2.1 because of the
// hundredths.
INSTANTIATE_TEST_SUITE_P(
    Fields, VehicleSettingsNumberTest,
    ::testing::Values(NumberCase{"fueltype", "2", 2}, NumberCase{"fueltype", "3", 0}, NumberCase{"fueltype", "-1", 0},
                      NumberCase{"fueltype", "diesel", 0}, NumberCase{"fueltype", nullptr, 0},
                      NumberCase{"fuelcorrectionfactor", "105", 1.05}, NumberCase{"fuelcorrectionfactor", nullptr, 1.0},
                      NumberCase{"volumetricefficiency", "1", 1}, NumberCase{"volumetricefficiency", "100", 100},
                      NumberCase{"volumetricefficiency", "0", 85}, NumberCase{"volumetricefficiency", "101", 85},
                      NumberCase{"volumetricefficiency", nullptr, 85}, NumberCase{"enginedisplacement", "210", 2.1},
                      NumberCase{"enginedisplacement", "abc", 2.0}, NumberCase{"enginedisplacement", nullptr, 2.0},
                      NumberCase{"curbweight", "1", 1}, NumberCase{"curbweight", "0", 1500},
                      NumberCase{"curbweight", "-5", 1500}, NumberCase{"curbweight", nullptr, 1500}));

// One stored id list and what a "sensors", a "graph" and a "graphgrid" list
// make of it (the grid's list is by cell: 0 holds an empty cell's place).
struct IdListCase {
    const char* text;
    std::vector<int> sensors;
    std::vector<int> graph;
    std::vector<int> grid;
};

// The quotes make the empty list and a leading blank visible in the output.
void PrintTo(const IdListCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class VehicleSettingsIdListTest : public ::testing::TestWithParam<IdListCase> {};

TEST_P(VehicleSettingsIdListTest, ParsesLikeAStreamAndKeepsTheListsRange)
{
    const IdListCase& c = GetParam();
    auto store = std::make_shared<RecordingSettings>();
    store->put("vehicles/size", "1");
    putProfile(*store, 1, "A");
    // The same text goes into all three lists under one control unit, 2024 (0x7E8), so any
    // difference in the results comes from the rules of the list and not from the input.
    for (const char* list : {"sensors", "graph", "graphgrid"}) {
        const std::string base = std::string("vehicles/1/") + list;
        store->put(base + "/size", "1");
        store->put(base + "/1/ecuid", "2024");
        // Sensor lists keep their numbers under "ids", the two graph lists under "uids"; with the
        // wrong key the entry would have no list at all.
        store->put(base + "/1/" + (std::string(list) == "sensors" ? "ids" : "uids"), c.text);
    }
    const Vehicles vehicles = load(store);
    ASSERT_EQ(vehicles.size(), 1u);
    VehicleDescriptor::SensorMap sensors;
    VehicleDescriptor::UidMap graph;
    VehicleDescriptor::UidMap grid;
    vehicles[0]->sensors(sensors);
    vehicles[0]->graph(graph);
    vehicles[0]->graphGrid(grid);
    // The sensor ids are turned into plain ints so that they compare with the same kind of vector
    // as the other two lists.
    std::vector<int> sensorIds;
    for (Pid pid : sensors[0x7E8])
        sensorIds.push_back(static_cast<int>(pid));
    EXPECT_EQ(sensorIds, c.sensors) << "\"" << c.text << "\"";
    EXPECT_EQ(graph[0x7E8], c.graph) << "\"" << c.text << "\"";
    EXPECT_EQ(grid[0x7E8], c.grid) << "\"" << c.text << "\"";
    // An entry whose list reads as empty still names its control unit.
    EXPECT_EQ(sensors.count(0x7E8) + graph.count(0x7E8) + grid.count(0x7E8), 3u);
}

// A bad item costs only itself: "5,,7" gives 5 and 7, and "12x,9" keeps the 12, drops the x and
// goes on with 9. Negative numbers vanish from all lists, as does 99999999999, which doesn't fit
// an int. 0 is kept by sensors and grid but dropped by the graph. 2147483647, the largest int,
// stays in the two uid lists and is too big for a sensor.
INSTANTIATE_TEST_SUITE_P(
    Texts, VehicleSettingsIdListTest,
    ::testing::Values(IdListCase{"5", {5}, {5}, {5}}, IdListCase{"5,,7", {5, 7}, {5, 7}, {5, 7}},
                      IdListCase{"3,abc,4", {3, 4}, {3, 4}, {3, 4}}, IdListCase{"0,2", {0, 2}, {2}, {0, 2}},
                      IdListCase{"-1,4", {4}, {4}, {4}}, IdListCase{"", {}, {}, {}}, IdListCase{" 7", {7}, {7}, {7}},
                      IdListCase{"12x,9", {12, 9}, {12, 9}, {12, 9}}, IdListCase{"99999999999", {}, {}, {}},
                      IdListCase{"2147483647,3", {3}, {2147483647, 3}, {2147483647, 3}},
                      // A sensor is a one-byte PID, listed once.
                      IdListCase{"12,256,12,255", {12, 255}, {12, 256, 12, 255}, {12, 256, 12, 255}}));

TEST(VehicleSettingsLoadTest, MapEntriesSkipBrokenOnesAndTheLaterListWins)
{
    auto store = std::make_shared<RecordingSettings>();
    store->put("vehicles/size", "1");
    putProfile(*store, 1, "A");
    const std::string s = "vehicles/1/sensors/";
    // Of the five entries only 1 and 4 have both a numeric control unit and a list. Both name
    // 2024, and the later one replaces the earlier instead of merging: the result is 12,13 and not
    // 1,2,12,13.
    store->put(s + "size", "5");
    store->put(s + "1/ecuid", "2024");
    store->put(s + "1/ids", "1,2");
    store->put(s + "2/ids", "3");      // no ECU id
    store->put(s + "3/ecuid", "2025"); // no list
    store->put(s + "4/ecuid", "2024");
    store->put(s + "4/ids", "12,13"); // the same ECU again
    store->put(s + "5/ecuid", "x");   // no number
    store->put(s + "5/ids", "14");
    // The size decides, not the keys: the complete entry below is ignored because the count is 0.
    // The grid's count of -1 is treated the same way.
    store->put("vehicles/1/graph/size", "0");
    store->put("vehicles/1/graph/1/ecuid", "2024");
    store->put("vehicles/1/graph/1/uids", "120");
    store->put("vehicles/1/graphgrid/size", "-1");
    store->put("vehicles/1/graphgrid/1/ecuid", "2024");
    store->put("vehicles/1/graphgrid/1/uids", "120");
    obd::test::LogCapture log;
    const Vehicles vehicles = load(store);
    ASSERT_EQ(vehicles.size(), 1u);
    VehicleDescriptor::SensorMap sensors;
    // Both maps start with a dummy entry, so finding them empty later proves that the getters
    // replace the caller's content rather than add to it.
    VehicleDescriptor::UidMap graph{{1, {1}}};
    VehicleDescriptor::UidMap grid{{1, {1}}};
    vehicles[0]->sensors(sensors);
    vehicles[0]->graph(graph);
    vehicles[0]->graphGrid(grid);
    EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{{0x7E8, {Pid(12), Pid(13)}}}));
    EXPECT_TRUE(graph.empty());
    EXPECT_TRUE(grid.empty());
    // Broken entries inside a profile's lists are skipped silently, unlike a dropped profile,
    // which is logged as damage.
    EXPECT_TRUE(log.entries().empty());
}

TEST(VehicleSettingsLoadTest, LastConnectedZeroOrMissingStaysNeverConnected)
{
    auto store = std::make_shared<RecordingSettings>();
    store->put("vehicles/size", "3");
    putProfile(*store, 1, "A");
    putProfile(*store, 2, "B");
    store->erase("vehicles/2/lastconnected");
    putProfile(*store, 3, "C");
    store->put("vehicles/3/lastconnected", "1700000000");
    const Vehicles vehicles = load(store);
    ASSERT_EQ(vehicles.size(), 3u);
    EXPECT_TRUE(neverConnected(vehicles[0]->lastConnected()));
    EXPECT_TRUE(neverConnected(vehicles[1]->lastConnected()));
    // A real stamp comes back to the second, so the zero handling above does not swallow valid
    // values.
    EXPECT_EQ(vehicles[2]->lastConnected().toSeconds(), 1700000000u);
}

class VehicleSettingsWriteTest : public ::testing::Test {
protected:
    std::shared_ptr<VehicleDescriptor> golf()
    {
        // The efficiency of 120 lies above the allowed 100 on purpose: the layout test expects 100
        // in the store. No last connection is set, which is written as 0.
        auto vehicle =
            std::make_shared<VehicleDescriptor>("Golf", "G-1", "WVW1", "2011", "/g.png", 2, 1.1f, 120, 1.6f, 1300);
        // The higher control unit is named first, yet the layout test expects 2024 before 2025:
        // entries are written by ascending id, not in the order given here.
        vehicle->setSensors({{0x7E9, {Pid(5)}}, {0x7E8, {Pid(12), Pid(13)}}});
        // A control unit with an empty list is still an entry, so graph gets size 1, while
        // graphgrid, never set, gets size 0.
        vehicle->setGraph({{0x7E8, {}}});
        return vehicle;
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty store. It is
    // shared because the test keeps inspecting it while VehicleSettings holds it too.
    std::shared_ptr<RecordingSettings> store = std::make_shared<RecordingSettings>();
};

TEST_F(VehicleSettingsWriteTest, ChangeRenumbersAndLeavesNoKeyOfADroppedProfile)
{
    store->put("vehicles/size", "3");
    putProfile(*store, 1, "A");
    putProfile(*store, 2, "B");
    store->erase("vehicles/2/name");
    putProfile(*store, 3, "C");
    // The third profile carries a nested list, to show that lists move along when their profile
    // gets a new number.
    store->put("vehicles/3/graph/size", "1");
    store->put("vehicles/3/graph/1/ecuid", "2024");
    store->put("vehicles/3/graph/1/uids", "120");
    VehicleSettings settings(store);
    ASSERT_EQ(ids(settings.vehicles()), (std::vector<std::string>{"A", "C"}));
    // Filling the store with put() and erase() is not recorded, as this check shows; writes()
    // holds only what the profile store did.
    EXPECT_TRUE(store->writes().empty()) << "loading writes nothing";

    // Storing a known profile again moves it to the end, so A and C swap places: C becomes number
    // 1 and A number 2.
    settings.storeVehicle(settings.vehicles()[0]);
    // Written at once, not only at exit: the group goes first, the count last.
    ASSERT_FALSE(store->writes().empty());
    // Without removing the whole group first, the keys of the old third profile would stay behind
    // the two that are written back.
    EXPECT_EQ(store->writes().front(), "remove vehicles");
    EXPECT_EQ(store->writes().back(), "int vehicles/size=2");
    EXPECT_TRUE(store->keysUnder("vehicles/3").empty());
    EXPECT_EQ(store->value("vehicles/1/licenseplate"), "C");
    EXPECT_EQ(store->value("vehicles/1/graph/1/uids"), "120");
    EXPECT_EQ(store->value("vehicles/2/licenseplate"), "A");
    // A second store object reads the new state while the first is still alive, so the change did
    // not wait for a destructor.
    EXPECT_EQ(ids(load(store)), (std::vector<std::string>{"C", "A"}));
}

TEST_F(VehicleSettingsWriteTest, WritesEveryFieldInLayoutOrder)
{
    VehicleSettings settings(store);
    settings.storeVehicle(golf());
    // Calls are compared one by one, so adding, dropping or moving a field in the writer means
    // changing this list too. Factor 1.1 appears as 110 and displacement 1.6 as 160.
    const std::vector<std::string> expected = {
        "remove vehicles",
        "text vehicles/1/name=Golf",
        "text vehicles/1/licenseplate=G-1",
        "text vehicles/1/vin=WVW1",
        "text vehicles/1/modelyear=2011",
        "int vehicles/1/lastconnected=0",
        "text vehicles/1/avatar=/g.png",
        "int vehicles/1/fueltype=2",
        "int vehicles/1/fuelcorrectionfactor=110",
        "int vehicles/1/volumetricefficiency=100",
        "int vehicles/1/enginedisplacement=160",
        "int vehicles/1/curbweight=1300",
        "int vehicles/1/sensors/size=2",
        "int vehicles/1/sensors/1/ecuid=2024",
        "text vehicles/1/sensors/1/ids=12,13",
        "int vehicles/1/sensors/2/ecuid=2025",
        "text vehicles/1/sensors/2/ids=5",
        "int vehicles/1/graph/size=1",
        "int vehicles/1/graph/1/ecuid=2024",
        "text vehicles/1/graph/1/uids=",
        "int vehicles/1/graphgrid/size=0",
        "int vehicles/size=1",
    };
    EXPECT_EQ(store->writes(), expected);

    // The entry with an empty list reads back as its control unit with no ids.
    VehicleDescriptor::UidMap graph;
    // The getter copies into a local map, which matters because the loaded vector is a temporary
    // that dies with this statement. at() throws on an empty result, where [] would be undefined.
    load(store).at(0)->graph(graph);
    EXPECT_EQ(graph, (VehicleDescriptor::UidMap{{0x7E8, {}}}));
}

TEST_F(VehicleSettingsWriteTest, HighEcuIdsGoThroughAsInts)
{
    auto vehicle = std::make_shared<VehicleDescriptor>("V", "P", "", "", "");
    // 0x18DAF110 is 417001744, which is below the int limit of 2147483647 and so can be stored as
    // a positive number.
    vehicle->setSensors({{0x18DAF110u, {Pid(12)}}, {0x7E8, {Pid(13)}}});
    VehicleSettings(store).storeVehicle(vehicle);
    EXPECT_EQ(store->value("vehicles/1/sensors/1/ecuid"), "2024");
    EXPECT_EQ(store->value("vehicles/1/sensors/2/ecuid"), std::to_string(0x18DAF110));
    VehicleDescriptor::SensorMap sensors;
    load(store).at(0)->sensors(sensors);
    EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{{0x7E8, {Pid(13)}}, {0x18DAF110u, {Pid(12)}}}));
}

TEST_F(VehicleSettingsWriteTest, StoringAnExistingIdReplacesItAtTheEnd)
{
    store->put("vehicles/size", "2");
    putProfile(*store, 1, "A");
    putProfile(*store, 2, "B");
    VehicleSettings settings(store);
    // The plate is what identifies a profile: the same "A" with another name replaces the loaded
    // record.
    auto replacement = std::make_shared<VehicleDescriptor>("New A", "A", "", "", "");
    settings.storeVehicle(replacement);
    const Vehicles vehicles = settings.vehicles();
    EXPECT_EQ(ids(vehicles), (std::vector<std::string>{"B", "A"}));
    // Compares the pointers, not the contents. Because the store keeps the caller's object, later
    // changes to that object can still reach the settings.
    EXPECT_EQ(vehicles[1], replacement) << "the caller's record itself is kept";
    EXPECT_EQ(store->value("vehicles/2/name"), "New A");
}

TEST_F(VehicleSettingsWriteTest, RemovingAnUnknownIdWritesNothingEvenAtExit)
{
    // The count says 3 but only one profile exists, so any rewrite would show up as a size of 1.
    store->put("vehicles/size", "3");
    putProfile(*store, 1, "A");
    {
        // The inner scope ends the store's life before the checks, so a write from its destructor
        // would be seen as well.
        VehicleSettings settings(store);
        settings.removeVehicle(std::make_shared<VehicleDescriptor>("", "Z", "", "", ""));
    }
    EXPECT_TRUE(store->writes().empty());
    EXPECT_EQ(store->value("vehicles/size"), "3") << "dropped entries stay while nothing changes";
}

TEST_F(VehicleSettingsWriteTest, RemovingTheLastProfileLeavesSizeZero)
{
    store->put("vehicles/size", "1");
    putProfile(*store, 1, "A");
    VehicleSettings settings(store);
    settings.removeVehicle(settings.vehicles()[0]);
    EXPECT_TRUE(settings.vehicles().empty());
    // The count is written even when no profile is left, so the section states zero instead of
    // lacking its size.
    EXPECT_EQ(store->writes(), (std::vector<std::string>{"remove vehicles", "int vehicles/size=0"}));
    EXPECT_EQ(store->keysUnder("vehicles"), (std::vector<std::string>{"vehicles/size"}));
}

TEST_F(VehicleSettingsWriteTest, ChangedRecordObjectsAreWrittenAtExit)
{
    std::shared_ptr<VehicleDescriptor> vehicle = golf();
    {
        VehicleSettings settings(store);
        settings.storeVehicle(vehicle);
        // The store is not told of this change. storeVehicle() has already written an empty list,
        // so "120,121" can only come from the destructor at the end of the scope.
        vehicle->setGraph({{0x7E8, {120, 121}}});
    }
    EXPECT_EQ(store->value("vehicles/1/graph/1/uids"), "120,121");
}

// Stores the record, then reads it back through a fresh store, n times.
std::shared_ptr<VehicleDescriptor> cycle(const std::shared_ptr<VehicleDescriptor>& vehicle, int times)
{
    // One store serves all rounds, so each round starts from what the previous one left. The plate
    // stays the same, which makes every save replace the single profile and keeps it at index 0.
    auto store = std::make_shared<RecordingSettings>();
    std::shared_ptr<VehicleDescriptor> current = vehicle;
    for (int i = 0; i < times; ++i) {
        VehicleSettings settings(store);
        settings.storeVehicle(current);
        // A fresh VehicleSettings has to parse the stored values; asking the one above would only
        // hand back the object just given to it.
        current = VehicleSettings(store).vehicles().at(0);
    }
    return current;
}

TEST(VehicleSettingsCycleTest, HundredthsSurviveEveryCycle)
{
    // Most of these floats lie slightly below their decimal value: 0.29f times 100 is just under
    // 29. Plain truncation would store 28 and lose another hundredth in later rounds.
    for (const float value : {2.1f, 0.9f, 2.05f, 0.29f, 1.0f}) {
        const auto vehicle = std::make_shared<VehicleDescriptor>("V", "P", "", "", "", 0, value, 85, value, 1500);
        const auto back = cycle(vehicle, 5);
        // Exact equality is meant: the loaded hundredths divided by 100 must give the very same
        // float as the literal.
        EXPECT_EQ(back->fuelCorrectionFactor(), value) << value;
        EXPECT_EQ(back->engineDisplacement(), value) << value;
    }
    // A third decimal is cut once, then stays.
    const auto vehicle = std::make_shared<VehicleDescriptor>("V", "P", "", "", "", 0, 1.057f, 85, 1.057f, 1500);
    // 1.057 is 105.7 hundredths and is stored as 105, not rounded up to 106. From then on 105 has
    // to stay 105, which the five rounds below check.
    EXPECT_EQ(cycle(vehicle, 1)->engineDisplacement(), 1.05f);
    EXPECT_EQ(cycle(vehicle, 5)->engineDisplacement(), 1.05f);
    EXPECT_EQ(cycle(vehicle, 5)->fuelCorrectionFactor(), 1.05f);
}

TEST(VehicleSettingsCycleTest, NeverConnectedStaysNeverConnected)
{
    const auto vehicle = std::make_shared<VehicleDescriptor>("V", "P", "", "", "");
    EXPECT_TRUE(neverConnected(cycle(vehicle, 3)->lastConnected()));
}

// Sets the process's time zone for the scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        // The old value is copied into a string before setenv(), which may invalidate the pointer
        // that getenv() returned.
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
            m_had = true;
        }
        setenv("TZ", zone, 1);
        // setenv() alone changes only the environment; tzset() makes the C library's time
        // functions take up the new zone.
        tzset();
    }
    // The zone belongs to the whole process, so it is put back for the tests that follow, with
    // tzset() again to make it count.
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    // Tells an unset TZ from an empty one: unset means the system's default zone, while an empty
    // value selects UTC.
    bool m_had = false;
};

TEST(VehicleSettingsCycleTest, SummerTimeStampSurvivesInBerlin)
{
    // Comes first in the test so that saving and loading both run under this zone, until the
    // object goes out of scope at the end.
    TimeZone berlin("Europe/Berlin");
    // One stamp on each side of the clock change: 14:30:05 in July is 12:30:05 UTC, 08:00:59 in
    // January is 07:00:59 UTC. A conversion with a fixed offset would shift one of them by an
    // hour, and three rounds would add such shifts up.
    for (const obd::CDateTime& stamp :
         {obd::CDateTime(2023, 7, 15, 14, 30, 5), obd::CDateTime(2024, 1, 20, 8, 0, 59)}) {
        const auto vehicle = std::make_shared<VehicleDescriptor>("V", "P", "", "", "");
        vehicle->setLastConnected(stamp);
        EXPECT_EQ(cycle(vehicle, 3)->lastConnected().toString(), stamp.toString());
    }
}

} // namespace
} // namespace torvane
