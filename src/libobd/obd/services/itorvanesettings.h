/*
 * Declares the abstract settings interface and the event ids its setters raise. An event tells
 * only which setting was written, so a listener calls the matching getter to learn the new value.
 */
#pragma once

#include "common/eventproducer.h"
#include "obd/ecus/iecu.h"
#include "obd/framework/unitsystem.h"
#include "obd/obdexport.h"

namespace obd {

// Which setting was written.
enum TorvaneSettingsEvent : int {
    SETTINGS_UNIT_SYSTEM = 0,
    SETTINGS_LANGUAGE = 1,
    SETTINGS_FUEL_CORRECTION_FACTOR = 2,
    SETTINGS_VOLUMETRIC_EFFICIENCY = 3,
    SETTINGS_ENGINE_DISPLACEMENT = 4,
    SETTINGS_FUEL_TYPE_OVERRIDE = 5,
    SETTINGS_IGNITION_TYPE = 6,
    SETTINGS_VEHICLE_WEIGHT = 7,
};

// The library's settings; every setter notifies the listeners of its event.
class OBD_EXPORT ITorvaneSettings : public virtual vantrel::IEventProducer<TorvaneSettingsEvent> {
public:
    virtual UnitSystem unitSystem() = 0;
    virtual void setUnitSystem(UnitSystem value) = 0;
    virtual int language() = 0;
    virtual void setLanguage(int value) = 0;
    // While true, the fuel consumption calculation takes ignitionType() from these settings
    // instead of asking the ECU.
    virtual bool fuelTypeOverride() = 0;
    virtual void setFuelTypeOverride(bool value) = 0;
    virtual IgnitionType ignitionType() = 0;
    virtual void setIgnitionType(IgnitionType value) = 0;
    virtual float fuelCorrectionFactor() = 0;
    virtual void setFuelCorrectionFactor(float value) = 0;
    // A whole number from 0 to 100; TorvaneSettings clamps on writing and answers its default for
    // a stored value outside that range.
    virtual int volumetricEfficiency() = 0;
    virtual void setVolumetricEfficiency(int value) = 0;
    virtual float engineDisplacement() = 0;
    virtual void setEngineDisplacement(float value) = 0;
    virtual int vehicleWeight() = 0;
    virtual void setVehicleWeight(int value) = 0;
};

} // namespace obd
