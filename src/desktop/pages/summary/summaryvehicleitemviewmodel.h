#pragma once

#include <QMetaType>
#include <QString>

namespace torvane {

// The vehicle panel: the current profile's texts, the current ECU's OBD
// standard and the time of the last connection (empty when never connected).
struct SummaryVehicleItemViewModel {
    QString avatar;
    QString name;
    QString licensePlate;
    QString vin;
    QString standard;
    QString lastConnected;
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::SummaryVehicleItemViewModel)
