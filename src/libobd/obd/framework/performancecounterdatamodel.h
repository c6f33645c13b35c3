#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// One in-use performance counter. Not changed once built; shared through
// std::shared_ptr.
struct PerformanceCounterDataModel {
    OBD_EXPORT PerformanceCounterDataModel(const std::string& name, unsigned value);
    OBD_EXPORT PerformanceCounterDataModel(const PerformanceCounterDataModel& other);
    OBD_EXPORT ~PerformanceCounterDataModel();

    std::string name;  // the counter's caption
    std::string value; // the count in decimal

private:
    OBD_EXPORT static std::string buildValue(unsigned value);
};

} // namespace obd
