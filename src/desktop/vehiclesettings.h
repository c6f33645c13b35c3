#pragma once

#include <memory>

#include "isettings.h"
#include "ivehiclesettings.h"

namespace torvane {

// The vehicle profiles of the settings store. Profiles are not kept yet: this
// loads nothing.
class VehicleSettings : public IVehicleSettings {
public:
    explicit VehicleSettings(const std::shared_ptr<obd::ISettings>& settings);
    ~VehicleSettings() override = default;
    VehicleSettings(const VehicleSettings&) = delete;
    VehicleSettings& operator=(const VehicleSettings&) = delete;

private:
    std::shared_ptr<obd::ISettings> m_settings;
};

} // namespace torvane
