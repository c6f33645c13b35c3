/*
 * Turns the manager's vehicle ids into display entries and passes the chosen id back to the
 * manager. load collects everything before it emits a single time, so a receiver has to be
 * connected beforehand.
 */
#include "pages/vehicles/vehicleselectionviewmodel.h"

#include <string>
#include <vector>

#include "services/vehicles/ivehiclemanager.h"

namespace torvane {

VehicleSelectionViewModel::VehicleSelectionViewModel(IVehicleManager* vehicleManager, QObject* parent)
    : QObject(parent)
    , m_vehicleManager(vehicleManager)
{
}

VehicleSelectionViewModel::~VehicleSelectionViewModel() = default;

void VehicleSelectionViewModel::load()
{
    QList<std::shared_ptr<VehicleSelectionItemViewModel>> items;
    // With no manager the list stays empty but is still emitted.
    if (m_vehicleManager) {
        std::vector<std::string> ids;
        m_vehicleManager->vehicleIds(ids);
        for (const std::string& id : ids) {
            const std::shared_ptr<VehicleDescriptor> vehicle = m_vehicleManager->getVehicle(id);
            // Ids that are empty or have no descriptor get no entry, so the list can be shorter
            // than the manager's.
            if (id.empty() || !vehicle)
                continue;
            auto item = std::make_shared<VehicleSelectionItemViewModel>();
            // The id is the manager's own key, kept apart from the text, so select can return it
            // unchanged whatever the entry displays.
            item->id = QString::fromStdString(id);
            // Both placeholders in one pass: a "%2" in a name stays as typed.
            item->text = QStringLiteral("%1 (%2)").arg(QString::fromStdString(vehicle->name()),
                                                       QString::fromStdString(vehicle->licensePlate()));
            items.append(item);
        }
    }
    emit stateChanged(items);
}

void VehicleSelectionViewModel::select(const QString& id)
{
    if (m_vehicleManager)
        m_vehicleManager->selectVehicle(id.toStdString());
}

} // namespace torvane
