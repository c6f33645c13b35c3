#pragma once

#include <QString>

namespace torvane {

// One entry of the vehicle selection list.
struct VehicleSelectionItemViewModel {
    // The profile's id, its licence plate.
    QString id;
    // "name (plate)".
    QString text;
};

} // namespace torvane
