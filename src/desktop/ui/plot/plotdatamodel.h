#pragma once

#include <QMetaType>
#include <QTime>

#include <memory>

namespace tvn {
struct SensorValueModel;
}

namespace torvane {

// One sample of a live value, stamped with the time of day it was made.
// Shared and never changed after creation.
struct PlotDataModel {
    QTime time;
    double value = 0.0;

    // The value model's first text read as a number ("12.5 km/h" gives 12.5,
    // a text that does not begin with a number 0.0), stamped now. Safe on
    // worker threads.
    static std::shared_ptr<PlotDataModel> fromValue(const std::shared_ptr<tvn::SensorValueModel>& value);
};

} // namespace torvane

Q_DECLARE_METATYPE(std::shared_ptr<torvane::PlotDataModel>)
