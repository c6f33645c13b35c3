#pragma once

#include <string>

#include "tvn/tvnexport.h"

namespace tvn {

// The texts of one reading of a sensor. `raw` is the value exactly as the OBD
// library wrote it; the other four are display texts with the unit. For a
// sensor whose value is a text, minimum, maximum and average are empty.
struct TVN_EXPORT SensorValueModel {
    // Five empty texts.
    SensorValueModel();
    SensorValueModel(std::string raw, std::string current, std::string minimum, std::string maximum,
                     std::string average);
    SensorValueModel(const SensorValueModel& other);
    SensorValueModel(SensorValueModel&& other);
    ~SensorValueModel();
    SensorValueModel& operator=(const SensorValueModel&) = delete;
    SensorValueModel& operator=(SensorValueModel&&) = delete;

    const std::string raw;
    const std::string current;
    const std::string minimum;
    const std::string maximum;
    const std::string average;
};

} // namespace tvn
