#pragma once

namespace torvane {

// The GUI's way to the vehicle profiles and the current vehicle. Destroyed
// through this interface by its owner, the application controller.
class IVehicleManager {
public:
    virtual ~IVehicleManager() = default;
};

} // namespace torvane
