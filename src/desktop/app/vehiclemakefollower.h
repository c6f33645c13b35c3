#pragma once

#include <memory>

#include "common/eventproducer.h"
#include "services/vehicles/ivehiclemanager.h"

namespace tvn {
class TroubleCodeRepository;
}

namespace torvane {

// Tells the trouble-code repository the make of the current vehicle, so that
// the codes the car reports carry that make's texts: the make that the
// current profile's VIN names, else the one the connected car's VIN names,
// else none (the generic texts). Follows the vehicle manager's events on the
// GUI thread; listens from construction to destruction.
class VehicleMakeFollower : public vantrel::IEventListener<VehicleManagerEvent> {
public:
    VehicleMakeFollower(IVehicleManager* vehicleManager, std::shared_ptr<tvn::TroubleCodeRepository> repository);
    ~VehicleMakeFollower() override;
    VehicleMakeFollower(const VehicleMakeFollower&) = delete;
    VehicleMakeFollower& operator=(const VehicleMakeFollower&) = delete;

    // Runs inside the vehicle manager's notify (its listener lock held).
    void onEvent(const VehicleManagerEvent& event) override;

private:
    IVehicleManager* m_vehicleManager;
    std::shared_ptr<tvn::TroubleCodeRepository> m_repository;
};

} // namespace torvane
