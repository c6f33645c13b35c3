#pragma once

// The steps of the model builders, inside the library only.

#include <memory>
#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/framework/sensordatamodel.h"
#include "tvn/sensorlimits.h"
#include "tvn/sensorvaluemodel.h"

namespace tvn {

// The sensor's display range; empty for a sensor whose value is a text.
std::shared_ptr<SensorLimits> BuildSensorLimits(const obd::SensorDataModel& data);

// The texts of the sensor's reading; empty when the record carries none.
std::shared_ptr<SensorValueModel> BuildSensorValue(const obd::SensorDataModel& data);

// One value as a display text with its unit. The run times of PIDs 0x4D and
// 0x4E (minutes), 0x1F (seconds) and 0x7F (seconds, 64-bit) read as hours and
// minutes or minutes and seconds ("2 hrs 5 min", "62 min 5 s"); every other
// value is the text, a blank and the unit's label, or the text alone for unit
// 0. A run time that is no number, or too large, is written by the general
// rule. An empty text stays empty. Never throws (but for lack of memory).
std::string FormatValueText(int uid, const std::string& text, MeasurementUnit unit);

} // namespace tvn
