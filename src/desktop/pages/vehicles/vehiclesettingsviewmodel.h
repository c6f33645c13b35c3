#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "obd/framework/unitsystem.h"

namespace obd {
class ITorvaneSettings;
}

namespace torvane {

class IVehicleManager;
class VehicleDescriptor;

// The stored vehicle profiles for the vehicle settings dialog: reads them,
// saves an edited one, removes one. GUI thread only, synchronous.
class VehicleSettingsViewModel : public QObject {
    Q_OBJECT
public:
    VehicleSettingsViewModel(IVehicleManager* vehicleManager, std::shared_ptr<obd::ITorvaneSettings> obdSettings,
                             QObject* parent);
    ~VehicleSettingsViewModel() override;

    // Emits loaded with the unit system and the records in the manager's order.
    void load();
    // Stores the record, replacing the one with its plate; applied to the OBD
    // library at once when it is the current vehicle.
    void save(const std::shared_ptr<VehicleDescriptor>& vehicle);
    void remove(const std::shared_ptr<VehicleDescriptor>& vehicle);

signals:
    void loaded(obd::UnitSystem unitSystem, std::vector<std::shared_ptr<torvane::VehicleDescriptor>> vehicles);

private:
    IVehicleManager* m_vehicleManager;
    std::shared_ptr<obd::ITorvaneSettings> m_obdSettings;
};

} // namespace torvane
