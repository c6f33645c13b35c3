#pragma once

#include <QMetaType>
#include <QString>

#include "obd/ecus/iecu.h"

namespace torvane {

// One oxygen-sensor location of the current ECU as the location selector
// shows it: "Bank b - Sensor s", and whether the ECU reports the
// oxygen-sensor monitor complete (the same for every location of one read).
// A plain value; a copy lives in each selector entry.
struct OxygenSensorLocationItemViewModel {
    obd::OxygenSensorLocation location{};
    QString text;
    bool complete = false;
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::OxygenSensorLocationItemViewModel)
