#pragma once

#include <memory>
#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/framework/sensorinfo.h"

namespace obd {

// The unit and display range of one unit system.
struct UnitRange {
    MeasurementUnit unit;
    double min;
    double max;
};

// A sensor description with a metric and an imperial record.
std::shared_ptr<SensorInfo> MakeSensorInfo(int uid, const std::string& caption, bool numeric, const UnitRange& metric,
                                           const UnitRange& imperial);
// A sensor description with the same record in both unit systems.
std::shared_ptr<SensorInfo> MakeSensorInfo(int uid, const std::string& caption, bool numeric, const UnitRange& both);

} // namespace obd
