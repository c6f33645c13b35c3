/*
 * Maps the typed settings onto integer entries of the key/value store. Getters read the store on
 * each call and fall back to a default when the entry is missing, so nothing is cached here.
 * Setters all go through write(), which stores the value and then notifies. Flags and enums are
 * stored as plain integers and the two float settings as hundredths. A null store is allowed: the
 * getters then answer their defaults and the setters only notify.
 */
#include "obd/services/torvanesettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace obd {

// These strings address entries that are already in users' stores; a renamed key would make its
// setting fall back to the default.
const char* const TorvaneSettings::KEY_UNIT_SYSTEM = "common/unitsystem";
const char* const TorvaneSettings::KEY_LANGUAGE = "common/language";
const char* const TorvaneSettings::KEY_FUEL_TYPE_OVERRIDE = "common/fueltypeoverride";
const char* const TorvaneSettings::KEY_IGNITION_TYPE = "common/ignitiontype";
const char* const TorvaneSettings::KEY_FUEL_CORRECTION_FACTOR = "common/fuelcorrectionfactor";
const char* const TorvaneSettings::KEY_VOLUMETRIC_EFFICIENCY = "common/volumetricefficiency";
const char* const TorvaneSettings::KEY_ENGINE_DISPLACEMENT = "common/enginedisplacement";
const char* const TorvaneSettings::KEY_VEHICLE_WEIGHT = "common/vehicleweight";

namespace {

constexpr int DEFAULT_VOLUMETRIC_EFFICIENCY = 85;
constexpr int DEFAULT_VEHICLE_WEIGHT = 1500;

// Hundredths of a float setting, cut toward zero. The float's binary error
// is allowed for first, so that 0.29 stores 29 (not 28) while 1.057 still
// stores 105. Values beyond the int range are held at its ends.
int toHundredths(float value)
{
    // NaN would pass the range tests below and reach a cast that is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    const double scaled = static_cast<double>(value) * 100.0;
    // The fixed part serves small values and the relative part takes over above 100 hundredths,
    // where the float's error grows with the value. For 0.29 the scaled value is about 28.9999992,
    // and adding 0.0001 lifts it over 29 before the cut.
    const double tolerance = std::max(1e-4, std::fabs(scaled) * 1e-6);
    // The tolerance points away from zero, so -0.29 gives -29 just as 0.29 gives 29.
    const double cut = std::trunc(scaled + (scaled < 0 ? -tolerance : tolerance));
    if (cut >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (cut <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(cut);
}

// The accepted ids have gaps (4 and 6 to 9, for example), so a range test would not do. A new
// language must be added here, or language() answers 0 for it.
bool isKnownLanguage(int value)
{
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 10:
    case 11:
    case 14:
    case 16:
    case 19:
        return true;
    default:
        return false;
    }
}

} // namespace

TorvaneSettings::TorvaneSettings(std::shared_ptr<ISettings> settings)
    : m_settings(std::move(settings))
{
}

TorvaneSettings::~TorvaneSettings() = default;

// False without a store or when the store reports no such key; callers use the value only after a
// true result.
bool TorvaneSettings::read(const char* key, int& value)
{
    return m_settings && m_settings->getInt(key, value);
}

// The store is written before the event goes out, so a listener that calls the getter finds the
// new value. The event is also sent without a store and when the value is unchanged.
void TorvaneSettings::write(const char* key, int value, TorvaneSettingsEvent event)
{
    if (m_settings) {
        m_settings->setInt(key, value);
    }
    notify(event);
}

UnitSystem TorvaneSettings::unitSystem()
{
    int value = 0;
    // Any stored number other than the imperial one reads as metric.
    if (read(KEY_UNIT_SYSTEM, value) && value == UNIT_SYSTEM_IMPERIAL) {
        return UNIT_SYSTEM_IMPERIAL;
    }
    return UNIT_SYSTEM_METRIC;
}

void TorvaneSettings::setUnitSystem(UnitSystem value)
{
    write(KEY_UNIT_SYSTEM, static_cast<int>(value), SETTINGS_UNIT_SYSTEM);
}

int TorvaneSettings::language()
{
    int value = 0;
    if (read(KEY_LANGUAGE, value) && isKnownLanguage(value)) {
        return value;
    }
    return 0;
}

// The id is stored unchecked; language() does the filtering when it reads.
void TorvaneSettings::setLanguage(int value)
{
    write(KEY_LANGUAGE, value, SETTINGS_LANGUAGE);
}

bool TorvaneSettings::fuelTypeOverride()
{
    int value = 0;
    return read(KEY_FUEL_TYPE_OVERRIDE, value) && value != 0;
}

void TorvaneSettings::setFuelTypeOverride(bool value)
{
    write(KEY_FUEL_TYPE_OVERRIDE, value ? 1 : 0, SETTINGS_FUEL_TYPE_OVERRIDE);
}

IgnitionType TorvaneSettings::ignitionType()
{
    int value = 0;
    // Any stored number other than the compression one reads as spark ignition.
    if (read(KEY_IGNITION_TYPE, value) && value == IGNITION_COMPRESSION) {
        return IGNITION_COMPRESSION;
    }
    return IGNITION_SPARK;
}

void TorvaneSettings::setIgnitionType(IgnitionType value)
{
    write(KEY_IGNITION_TYPE, static_cast<int>(value), SETTINGS_IGNITION_TYPE);
}

float TorvaneSettings::fuelCorrectionFactor()
{
    int value = 0;
    // A stored 125 reads as 1.25. There is no range test, so a stored 0 gives 0.0 and not the
    // default.
    if (read(KEY_FUEL_CORRECTION_FACTOR, value)) {
        return static_cast<float>(value) / 100.0f;
    }
    return 1.0f;
}

void TorvaneSettings::setFuelCorrectionFactor(float value)
{
    // Digits past the second decimal are lost: 1.057 is stored as 105 and reads back as 1.05.
    write(KEY_FUEL_CORRECTION_FACTOR, toHundredths(value), SETTINGS_FUEL_CORRECTION_FACTOR);
}

int TorvaneSettings::volumetricEfficiency()
{
    int value = 0;
    // Zero is a valid setting and is returned as such; a stored 101 or -1 gives the default of 85.
    if (read(KEY_VOLUMETRIC_EFFICIENCY, value) && value >= 0 && value <= 100) {
        return value;
    }
    return DEFAULT_VOLUMETRIC_EFFICIENCY;
}

void TorvaneSettings::setVolumetricEfficiency(int value)
{
    // 120 is stored as 100 and -5 as 0. The getter tests the range again because the store may
    // hold numbers that did not come through here.
    write(KEY_VOLUMETRIC_EFFICIENCY, std::clamp(value, 0, 100), SETTINGS_VOLUMETRIC_EFFICIENCY);
}

float TorvaneSettings::engineDisplacement()
{
    int value = 0;
    // A stored 160 reads as 1.6; only a missing entry gives 2.0.
    if (read(KEY_ENGINE_DISPLACEMENT, value)) {
        return static_cast<float>(value) / 100.0f;
    }
    return 2.0f;
}

void TorvaneSettings::setEngineDisplacement(float value)
{
    write(KEY_ENGINE_DISPLACEMENT, toHundredths(value), SETTINGS_ENGINE_DISPLACEMENT);
}

int TorvaneSettings::vehicleWeight()
{
    int value = 0;
    if (read(KEY_VEHICLE_WEIGHT, value)) {
        // Zero is kept, while a negative entry counts as unset and gives 1500.
        return value < 0 ? DEFAULT_VEHICLE_WEIGHT : value;
    }
    return DEFAULT_VEHICLE_WEIGHT;
}

void TorvaneSettings::setVehicleWeight(int value)
{
    write(KEY_VEHICLE_WEIGHT, value, SETTINGS_VEHICLE_WEIGHT);
}

} // namespace obd
