/*
 * Carries stored vehicle profiles between the vehicle manager and the settings dialog. load
 * gathers the records and hands them over with the unit system in one loaded signal; save and
 * remove go straight to the manager and emit nothing here, so showing the new state takes another
 * load. A null manager turns save and remove into no-ops.
 */
#include "pages/vehicles/vehiclesettingsviewmodel.h"

#include <QMetaType>

#include <string>

#include "obd/services/itorvanesettings.h"
#include "services/vehicles/ivehiclemanager.h"

namespace torvane {

VehicleSettingsViewModel::VehicleSettingsViewModel(IVehicleManager* vehicleManager,
                                                   std::shared_ptr<obd::ITorvaneSettings> obdSettings, QObject* parent)
    : QObject(parent)
    , m_vehicleManager(vehicleManager)
    , m_obdSettings(std::move(obdSettings))
{
    // The function-local static registers the type once per process, however many view models are
    // made.
    static const int registered = qRegisterMetaType<std::vector<std::shared_ptr<VehicleDescriptor>>>(
        "std::vector<std::shared_ptr<VehicleDescriptor>>");
    Q_UNUSED(registered);
}

VehicleSettingsViewModel::~VehicleSettingsViewModel() = default;

void VehicleSettingsViewModel::load()
{
    std::vector<std::shared_ptr<VehicleDescriptor>> vehicles;
    if (m_vehicleManager) {
        std::vector<std::string> ids;
        m_vehicleManager->vehicleIds(ids);
        for (const std::string& id : ids) {
            if (id.empty())
                continue;
            // A null record is dropped, so receivers get no null entries: three ids, one empty and
            // one without a record, give a list of one.
            if (std::shared_ptr<VehicleDescriptor> vehicle = m_vehicleManager->getVehicle(id))
                vehicles.push_back(std::move(vehicle));
        }
    }
    const obd::UnitSystem unitSystem = m_obdSettings ? m_obdSettings->unitSystem() : obd::UNIT_SYSTEM_METRIC;
    // Emitted for an empty list too, which lets the receiver show that there are no profiles.
    emit loaded(unitSystem, vehicles);
}

void VehicleSettingsViewModel::save(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (m_vehicleManager && vehicle)
        m_vehicleManager->saveVehicle(vehicle, true);
}

void VehicleSettingsViewModel::remove(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (m_vehicleManager && vehicle)
        m_vehicleManager->removeVehicle(vehicle->id());
}

} // namespace torvane
