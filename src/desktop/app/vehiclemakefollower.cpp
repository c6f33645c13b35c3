/*
 * Works out the current vehicle's make again on every vehicle manager event, whatever the event
 * says, and passes it to the trouble-code repository.
 */
#include "app/vehiclemakefollower.h"

#include <string>
#include <utility>

#include "obd/ecus/manufacturer.h"
#include "services/constants.h"
#include "services/vehicles/vehicledescriptor.h"
#include "tvn/troublecoderepository.h"

namespace torvane {

VehicleMakeFollower::VehicleMakeFollower(IVehicleManager* vehicleManager,
                                         std::shared_ptr<tvn::TroubleCodeRepository> repository)
    : m_vehicleManager(vehicleManager)
    , m_repository(std::move(repository))
{
    if (m_vehicleManager)
        m_vehicleManager->addListener(this);
}

VehicleMakeFollower::~VehicleMakeFollower()
{
    // The manager is used here once more, so it must outlive this object.
    if (m_vehicleManager)
        m_vehicleManager->removeListener(this);
}

void VehicleMakeFollower::onEvent(const VehicleManagerEvent&)
{
    if (!m_vehicleManager || !m_repository)
        return;
    // An id without a vehicle gives Generic, just like a VIN that names no make.
    const auto makeOf = [this](const std::string& id) {
        const auto vehicle = m_vehicleManager->getVehicle(id);
        return vehicle ? obd::Manufacturer::fromVin(vehicle->vin()) : obd::Manufacturer::Generic;
    };
    // A profile made by hand may carry no VIN: the car's own then tells.
    const std::string id = m_vehicleManager->currentVehicleId();
    auto make = id.empty() ? obd::Manufacturer::Generic : makeOf(id);
    // Generic also covers an empty id and an unknown profile, so each of these falls back to the
    // kNewVehicle entry.
    if (make == obd::Manufacturer::Generic)
        make = makeOf(kNewVehicle);
    m_repository->setVehicleMake(make);
}

} // namespace torvane
