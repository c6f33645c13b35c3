/*
 * Subscribes a manager to the connection service built from the facade; the three callbacks are
 * empty.
 */
#include "vehiclemanager.h"

#include <utility>

namespace torvane {

VehicleManager::VehicleManager(std::shared_ptr<IVehicleSettings> vehicleSettings,
                               const std::shared_ptr<obd::IObdTorvane>& facade)
    : m_vehicleSettings(std::move(vehicleSettings))
    , m_connectionService(obd::ConnectionServiceBuilder::create(facade))
{
    attachTo(m_connectionService.get());
}

VehicleManager::~VehicleManager()
{
    // Members are destroyed after this body, so the service still exists here.
    detachFrom(m_connectionService.get());
}

void VehicleManager::onConnectionOpened() {}

void VehicleManager::onEcuChanged() {}

void VehicleManager::onConnectionClosed() {}

} // namespace torvane
