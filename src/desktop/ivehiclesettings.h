#pragma once

namespace torvane {

// The stored vehicle profiles, handed to the vehicle manager.
class IVehicleSettings {
public:
    virtual ~IVehicleSettings() = default;
};

} // namespace torvane
