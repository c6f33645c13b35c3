#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// One reading of a sensor with its running statistics, as display texts.
struct OBD_EXPORT SensorValueDataModel {
    SensorValueDataModel(int uid, const std::string& value);
    SensorValueDataModel(int uid, const std::string& value, const std::string& minimum, const std::string& maximum,
                         const std::string& average);
    SensorValueDataModel(const SensorValueDataModel& other);
    ~SensorValueDataModel();

    const int uid;
    const std::string value;
    const std::string minimum;
    const std::string maximum;
    const std::string average;
};

} // namespace obd
