#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

#include "obd/ecus/iecu.h"

namespace torvane {

// One oxygen-sensor location of the current ECU as the location selector
// shows it: "Bank b - Sensor s", whether the ECU reports the oxygen-sensor
// monitor complete (the same for every location of one read), and whether
// the read of its results failed, wholly or in part. A plain value; a copy
// lives in each selector entry.
struct OxygenSensorLocationItemViewModel {
    obd::OxygenSensorLocation location{};
    QString text;
    bool complete = false;
    bool readFailed = false;
};

// A new location entry from the location, its text and the completion flag.
inline std::shared_ptr<OxygenSensorLocationItemViewModel>
buildOxygenSensorLocationItemViewModel(obd::OxygenSensorLocation location, const QString& text, bool complete)
{
    auto item = std::make_shared<OxygenSensorLocationItemViewModel>();
    item->location = location;
    item->text = text;
    item->complete = complete;
    return item;
}

} // namespace torvane

Q_DECLARE_METATYPE(torvane::OxygenSensorLocationItemViewModel)
