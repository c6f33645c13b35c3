#pragma once

#include <memory>
#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/framework/sensorvaluedatamodel.h"
#include "obd/obdexport.h"

namespace obd {

// One sensor of a parameter: caption, unit and, for numbers, whole-number
// display limits; with a reading where the maker has one.
struct OBD_EXPORT SensorDataModel {
    struct OBD_EXPORT Numeric {
        Numeric(int min, int max);
        const int min;
        const int max;
    };

    SensorDataModel(int uid, const std::string& description, MeasurementUnit unit,
                    const std::shared_ptr<Numeric>& numeric);
    // The reading comes before the limits here, unlike the members.
    SensorDataModel(int uid, const std::string& description, MeasurementUnit unit,
                    const std::shared_ptr<SensorValueDataModel>& value, const std::shared_ptr<Numeric>& numeric);
    SensorDataModel(const SensorDataModel& other);
    ~SensorDataModel();

    const int uid;
    const std::string description;
    const MeasurementUnit unit;
    // Set exactly when the sensor is numeric.
    const std::shared_ptr<Numeric> numeric;
    const std::shared_ptr<SensorValueDataModel> value;
};

} // namespace obd
