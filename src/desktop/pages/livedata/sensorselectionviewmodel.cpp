/*
 * Moves the sensor choice between the current vehicle profile and the selection dialog. Both load
 * and save look up the current ECU and the current vehicle anew, and work on the profile's map
 * from ECU id to parameter ids. Nothing is cached between the two calls, so save acts on whichever
 * ECU and vehicle are current at that moment.
 */
#include "pages/livedata/sensorselectionviewmodel.h"

#include <algorithm>

#include "obd/ecus/iecumanager.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "tvn/parametermodel.h"

namespace torvane {

SensorSelectionViewModel::SensorSelectionViewModel(std::shared_ptr<tvn::ParameterRepository> repository,
                                                   std::shared_ptr<obd::IEcuManager> ecuManager,
                                                   IVehicleManager* vehicleManager, QObject* parent)
    : SensorChoiceViewModel(std::move(repository), std::move(ecuManager), vehicleManager, parent)
{
}

SensorSelectionViewModel::~SensorSelectionViewModel() = default;

void SensorSelectionViewModel::load()
{
    const auto candidates = offeredParameters([](const tvn::ParameterModel&) { return true; });
    QList<int> selected;
    const auto ecu = currentEcu();
    if (ecu && m_vehicleManager) {
        if (const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId())) {
            VehicleDescriptor::SensorMap sensors;
            vehicle->sensors(sensors);
            const auto found = sensors.find(ecu->id());
            // An ECU without an entry leaves the selection empty.
            if (found != sensors.end()) {
                for (const auto id : found->second)
                    selected.append(static_cast<int>(id));
            }
        }
    }
    // Emitted even without an ECU, manager or vehicle, with nothing selected then.
    emit loaded(candidates, selected);
}

void SensorSelectionViewModel::save(const QList<int>& ids)
{
    const auto ecu = currentEcu();
    if (!ecu || !m_vehicleManager)
        return;
    const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId());
    if (!vehicle)
        return;
    // Starts from the stored map, so that the choices for other ECUs are handed back unchanged
    // along with the new entry.
    VehicleDescriptor::SensorMap sensors;
    vehicle->sensors(sensors);
    std::vector<obd::ParameterIdentifier::Id> sorted;
    for (const int id : ids)
        sorted.push_back(static_cast<obd::ParameterIdentifier::Id>(id));
    // Ids 12, 5, 9 are stored as 5, 9, 12; an empty list is stored as an empty entry.
    std::sort(sorted.begin(), sorted.end());
    sensors[ecu->id()] = sorted;
    vehicle->setSensors(sensors);
    m_vehicleManager->saveVehicle(vehicle, true);
}

} // namespace torvane
