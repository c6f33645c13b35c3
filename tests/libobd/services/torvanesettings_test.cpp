/*
 * Checks TorvaneSettings against an integer map that stands in for its store. Stored values go in
 * by two roads: placed straight in the map, where the getters must cope with bad numbers, or
 * through the setters, where the tests look at both the map and the events sent. The fixture ties
 * the parts together: one store is shared by test and settings, and a recorder listens for as long
 * as the fixture lives. Range checks differ by direction, so a value can be stored in one form and
 * read back in another.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/services/torvanesettings.h"

using namespace obd;

namespace {

// Keeps integers in a public map so that a test can plant or inspect raw values without going
// through the settings. String calls report failure.
class MemorySettings : public ISettings {
public:
    std::map<std::string, int> ints;
    bool setInt(const std::string& key, int value) override
    {
        ints[key] = value;
        return true;
    }
    bool setString(const std::string&, const std::string&) override { return false; }
    bool getInt(const std::string& key, int& value) override
    {
        auto it = ints.find(key);
        // A missing key returns false and leaves the caller's variable untouched, which is how an
        // unset value differs from a stored 0.
        if (it == ints.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    bool getString(const std::string&, std::string&) override { return false; }
    bool remove(const std::string& key) override { return ints.erase(key) > 0; }
};

class Recorder : public vantrel::IEventListener<TorvaneSettingsEvent> {
public:
    std::vector<TorvaneSettingsEvent> events;
    void onEvent(const TorvaneSettingsEvent& event) override { events.push_back(event); }
};

// Member order matters: the settings are built from the store, so the store comes first. The
// recorder is destroyed before the settings, so it must be removed as a listener in the destructor
// body, while both still exist.
struct TorvaneSettingsTest : ::testing::Test {
    std::shared_ptr<MemorySettings> store = std::make_shared<MemorySettings>();
    TorvaneSettings settings{store};
    Recorder recorder;

    TorvaneSettingsTest() { settings.addListener(&recorder); }
    ~TorvaneSettingsTest() override { settings.removeListener(&recorder); }
};

TEST_F(TorvaneSettingsTest, FreshStoreReadsDefaults)
{
    EXPECT_EQ(settings.unitSystem(), UNIT_SYSTEM_METRIC);
    EXPECT_EQ(settings.language(), 0);
    EXPECT_FALSE(settings.fuelTypeOverride());
    EXPECT_EQ(settings.ignitionType(), IGNITION_SPARK);
    EXPECT_FLOAT_EQ(settings.fuelCorrectionFactor(), 1.0f);
    EXPECT_EQ(settings.volumetricEfficiency(), 85);
    EXPECT_FLOAT_EQ(settings.engineDisplacement(), 2.0f);
    EXPECT_EQ(settings.vehicleWeight(), 1500);
    // Reading a default must not write it back to the store.
    EXPECT_TRUE(store->ints.empty());
}

TEST_F(TorvaneSettingsTest, StoredValuesAreCheckedOnReading)
{
    struct Case {
        const char* key;
        int stored;
        int read;
    };
    // Picks the getter for a key and turns its result into an int. An unknown key gives -999,
    // which no case expects, so a mistyped key in the table fails.
    auto readBack = [&](const std::string& key) -> int {
        if (key == "common/unitsystem")
            return settings.unitSystem();
        if (key == "common/language")
            return settings.language();
        if (key == "common/fueltypeoverride")
            return settings.fuelTypeOverride() ? 1 : 0;
        if (key == "common/ignitiontype")
            return settings.ignitionType();
        if (key == "common/volumetricefficiency")
            return settings.volumetricEfficiency();
        if (key == "common/vehicleweight")
            return settings.vehicleWeight();
        return -999;
    };
    // A value out of range reads as the default, not as the nearest limit: efficiency 101 gives
    // 85, while 100 and 0 pass. Language has a gap as well as an end: 4 and 20 read as 0, but 5,
    // 16 and 19 stand.
    const Case cases[] = {
        {"common/unitsystem", 1, 1},
        {"common/unitsystem", 7, 0},
        {"common/unitsystem", -1, 0},
        {"common/language", 4, 0},
        {"common/language", 19, 19},
        {"common/language", 16, 16},
        {"common/language", 5, 5},
        {"common/language", 20, 0},
        {"common/fueltypeoverride", 2, 1},
        {"common/fueltypeoverride", 0, 0},
        {"common/ignitiontype", 1, 1},
        {"common/ignitiontype", 2, 0},
        {"common/volumetricefficiency", 101, 85},
        {"common/volumetricefficiency", 100, 100},
        {"common/volumetricefficiency", 0, 0},
        {"common/volumetricefficiency", -1, 85},
        {"common/vehicleweight", -5, 1500},
        {"common/vehicleweight", 0, 0},
        {"common/vehicleweight", 2100, 2100},
    };
    for (const Case& c : cases) {
        // Written past the setters, so numbers they might alter still reach the getters, and no
        // event is due.
        store->ints[c.key] = c.stored;
        EXPECT_EQ(readBack(c.key), c.read) << c.key << " stored " << c.stored;
    }
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(TorvaneSettingsTest, FloatSettingsAreStoredInHundredths)
{
    struct Case {
        float written;
        int stored;
        float read;
    };
    // Cut toward zero, but never a hundredth lost to the float's binary error.
    const Case cases[] = {
        {1.057f, 105, 1.05f}, {0.29f, 29, 0.29f},    {1.15f, 115, 1.15f},  {2.01f, 201, 2.01f},
        {0.0f, 0, 0.0f},      {-0.29f, -29, -0.29f}, {4.999f, 499, 4.99f},
    };
    for (const Case& c : cases) {
        // The float nearest 0.29 lies just below it, so plainly cutting its exact hundredfold
        // would give 28; 29 is required. A true third decimal is still dropped: 4.999 is stored as
        // 499 and read as 4.99.
        settings.setFuelCorrectionFactor(c.written);
        EXPECT_EQ(store->ints["common/fuelcorrectionfactor"], c.stored) << c.written;
        EXPECT_FLOAT_EQ(settings.fuelCorrectionFactor(), c.read) << c.written;
        settings.setEngineDisplacement(c.written);
        EXPECT_EQ(store->ints["common/enginedisplacement"], c.stored) << c.written;
        EXPECT_FLOAT_EQ(settings.engineDisplacement(), c.read) << c.written;
    }
    // A hundred times this is far beyond an int, so the stored number must stop at the largest
    // one.
    settings.setEngineDisplacement(1e30f);
    EXPECT_EQ(store->ints["common/enginedisplacement"], INT32_MAX);
}

TEST_F(TorvaneSettingsTest, SettersStoreAndNotifyEveryTime)
{
    settings.setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    // The same value again still sends a second event.
    settings.setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    settings.setLanguage(4);
    settings.setFuelCorrectionFactor(1.1f);
    settings.setVolumetricEfficiency(120);
    settings.setEngineDisplacement(1.6f);
    settings.setFuelTypeOverride(true);
    settings.setIgnitionType(IGNITION_COMPRESSION);
    settings.setVehicleWeight(-3);
    settings.setVolumetricEfficiency(-4);

    EXPECT_EQ(recorder.events,
              (std::vector<TorvaneSettingsEvent>{
                  SETTINGS_UNIT_SYSTEM, SETTINGS_UNIT_SYSTEM, SETTINGS_LANGUAGE, SETTINGS_FUEL_CORRECTION_FACTOR,
                  SETTINGS_VOLUMETRIC_EFFICIENCY, SETTINGS_ENGINE_DISPLACEMENT, SETTINGS_FUEL_TYPE_OVERRIDE,
                  SETTINGS_IGNITION_TYPE, SETTINGS_VEHICLE_WEIGHT, SETTINGS_VOLUMETRIC_EFFICIENCY}));
    EXPECT_EQ(store->ints["common/unitsystem"], 1);
    EXPECT_EQ(store->ints["common/language"], 4); // written unchecked, read back as 0
    EXPECT_EQ(settings.language(), 0);
    // The setter limits efficiency to 0 to 100, so -4 is stored as 0, and 120 below as 100. Weight
    // is stored as given: -3 stays in the map and the getter answers 1500.
    EXPECT_EQ(store->ints["common/volumetricefficiency"], 0);
    EXPECT_EQ(store->ints["common/fueltypeoverride"], 1);
    EXPECT_EQ(store->ints["common/ignitiontype"], 1);
    EXPECT_EQ(store->ints["common/vehicleweight"], -3);
    EXPECT_EQ(settings.vehicleWeight(), 1500);
    settings.setVolumetricEfficiency(120);
    EXPECT_EQ(store->ints["common/volumetricefficiency"], 100);
}

} // namespace
