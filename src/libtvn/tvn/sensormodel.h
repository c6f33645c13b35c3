#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "obd/framework/measurementunit.h"
#include "tvn/sensorlimits.h"
#include "tvn/sensorvaluemodel.h"
#include "tvn/tvnexport.h"

namespace tvn {

// One value of a live-data parameter. `limits` is set exactly when the sensor
// is numeric; `value` is set when the record carries a reading.
struct TVN_EXPORT SensorModel {
    SensorModel(int32_t uid, std::string description, MeasurementUnit unit, std::shared_ptr<SensorLimits> limits,
                std::shared_ptr<SensorValueModel> value);
    SensorModel(const SensorModel& other);
    SensorModel(SensorModel&& other);
    ~SensorModel();
    SensorModel& operator=(const SensorModel&) = delete;
    SensorModel& operator=(SensorModel&&) = delete;

    // The PID times ten plus the index of the value within the PID.
    const int32_t uid;
    const std::string description;
    // The unit of the value texts in the current unit system; 0 for none.
    const MeasurementUnit unit;
    const std::shared_ptr<SensorLimits> limits;
    const std::shared_ptr<SensorValueModel> value;
};

} // namespace tvn
