#include "pages/livedata/sensorselectionviewmodel.h"

#include <algorithm>

#include "obd/ecus/iecumanager.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/parameterrepository.h"

namespace torvane {

SensorSelectionViewModel::SensorSelectionViewModel(std::shared_ptr<tvn::ParameterRepository> repository,
                                                   std::shared_ptr<obd::IEcuManager> ecuManager,
                                                   IVehicleManager* vehicleManager, QObject* parent)
    : QObject(parent)
    , m_parameterRepository(std::move(repository))
    , m_ecuManager(std::move(ecuManager))
    , m_vehicleManager(vehicleManager)
{
}

SensorSelectionViewModel::~SensorSelectionViewModel() = default;

void SensorSelectionViewModel::load()
{
    QList<std::shared_ptr<ParameterItemViewModel>> candidates;
    if (m_parameterRepository && m_parameterRepository->isConnected()) {
        for (const auto id : m_parameterRepository->getPids()) {
            if (const auto model = m_parameterRepository->getParameter(id))
                candidates.append(buildParameterItemViewModel(model, true));
        }
    }
    QList<int> selected;
    const auto ecu = m_ecuManager ? m_ecuManager->currentEcu() : nullptr;
    if (ecu && m_vehicleManager) {
        if (const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId())) {
            VehicleDescriptor::SensorMap sensors;
            vehicle->sensors(sensors);
            const auto found = sensors.find(ecu->id());
            if (found != sensors.end()) {
                for (const auto id : found->second)
                    selected.append(static_cast<int>(id));
            }
        }
    }
    emit loaded(candidates, selected);
}

void SensorSelectionViewModel::save(const QList<int>& ids)
{
    const auto ecu = m_ecuManager ? m_ecuManager->currentEcu() : nullptr;
    if (!ecu || !m_vehicleManager)
        return;
    const auto vehicle = m_vehicleManager->getVehicle(m_vehicleManager->currentVehicleId());
    if (!vehicle)
        return;
    VehicleDescriptor::SensorMap sensors;
    vehicle->sensors(sensors);
    std::vector<obd::ParameterIdentifier::Id> sorted;
    for (const int id : ids)
        sorted.push_back(static_cast<obd::ParameterIdentifier::Id>(id));
    std::sort(sorted.begin(), sorted.end());
    sensors[ecu->id()] = sorted;
    vehicle->setSensors(sensors);
    m_vehicleManager->saveVehicle(vehicle, true);
}

} // namespace torvane
