#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/services/isettings.h"
#include "services/vehicles/ivehiclesettings.h"

namespace torvane {

// The vehicle profiles in the program's settings store: the array "vehicles"
// ("vehicles/size", "vehicles/<n>/name", ..., with the nested arrays
// "sensors", "graph" and "graphgrid" of each profile), read once when the
// store is made. Every change is written back at once, the whole array
// replaced, and flushed to disk, so a crash or a kill loses nothing; the
// destructor writes once more when anything changed, for changes that holders
// made to the shared record objects. Used on the GUI thread only.
class VehicleSettings : public IVehicleSettings {
public:
    explicit VehicleSettings(const std::shared_ptr<obd::ISettings>& settings);
    ~VehicleSettings() override;
    VehicleSettings(const VehicleSettings&) = delete;
    VehicleSettings& operator=(const VehicleSettings&) = delete;

    void storeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle) override;
    void removeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle) override;
    std::vector<std::shared_ptr<VehicleDescriptor>> vehicles() override;

private:
    std::vector<std::shared_ptr<VehicleDescriptor>> loadVehicles();
    // Empty when the profile lacks its name or licence plate.
    std::shared_ptr<VehicleDescriptor> loadVehicle(int n);
    void saveVehicles();
    // Writes what the store holds to disk now.
    void flush();

    std::shared_ptr<obd::ISettings> m_settings;
    std::vector<std::shared_ptr<VehicleDescriptor>> m_vehicles;
    bool m_dirty = false;
};

} // namespace torvane
