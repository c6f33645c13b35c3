/*
 * Gives typed access to eight settings on top of a shared ISettings store, with a getter, a setter
 * and a key string for each. The EventProducer base ties a change to a TorvaneSettingsEvent, which
 * the private write helper takes along with the key and the value.
 */
#pragma once

#include <memory>

#include "common/eventproducer.h"
#include "obd/ecus/iecu.h"
#include "obd/framework/unitsystem.h"
#include "obd/obdexport.h"
#include "obd/services/isettings.h"
#include "obd/services/itorvanesettings.h"

namespace obd {

// Reads and writes the settings under the "common/" keys of the store, checks
// what it reads, and caches nothing.
class TorvaneSettings : public ITorvaneSettings, public vantrel::EventProducer<TorvaneSettingsEvent> {
public:
    // Values already stored are found by these strings, so changing one leaves the saved value
    // behind under the old key.
    static const char* const KEY_UNIT_SYSTEM;
    static const char* const KEY_LANGUAGE;
    static const char* const KEY_FUEL_TYPE_OVERRIDE;
    static const char* const KEY_IGNITION_TYPE;
    static const char* const KEY_FUEL_CORRECTION_FACTOR;
    static const char* const KEY_VOLUMETRIC_EFFICIENCY;
    static const char* const KEY_ENGINE_DISPLACEMENT;
    static const char* const KEY_VEHICLE_WEIGHT;

    explicit TorvaneSettings(std::shared_ptr<ISettings> settings);
    ~TorvaneSettings() override;

    UnitSystem unitSystem() override;
    void setUnitSystem(UnitSystem value) override;
    int language() override;
    void setLanguage(int value) override;
    bool fuelTypeOverride() override;
    void setFuelTypeOverride(bool value) override;
    IgnitionType ignitionType() override;
    void setIgnitionType(IgnitionType value) override;
    float fuelCorrectionFactor() override;
    void setFuelCorrectionFactor(float value) override;
    int volumetricEfficiency() override;
    void setVolumetricEfficiency(int value) override;
    float engineDisplacement() override;
    void setEngineDisplacement(float value) override;
    int vehicleWeight() override;
    void setVehicleWeight(int value) override;

private:
    bool read(const char* key, int& value);
    // The setter that calls this names the event, so key and event have to be paired correctly
    // there.
    void write(const char* key, int value, TorvaneSettingsEvent event);

    std::shared_ptr<ISettings> m_settings;
};

} // namespace obd
