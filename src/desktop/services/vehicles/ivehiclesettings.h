#pragma once

#include <memory>
#include <vector>

#include "services/vehicles/vehicledescriptor.h"

namespace torvane {

// Keeps the vehicle profiles for the vehicle manager. Records are shared, not
// copied: what is stored is the caller's record object.
class IVehicleSettings {
public:
    virtual ~IVehicleSettings() = default;
    // Replaces the first record with the same id, or appends; the record ends
    // up last in the list.
    virtual void storeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle) = 0;
    // Removes the first record with the same id; nothing when none has it.
    virtual void removeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle) = 0;
    // The profiles in list order (the same record objects).
    virtual std::vector<std::shared_ptr<VehicleDescriptor>> vehicles() = 0;
};

} // namespace torvane
