/*
 * Stores a counter's caption and its count, turned into text once at construction, so that readers
 * get a finished string and the number itself is not kept.
 */
#include "obd/framework/performancecounterdatamodel.h"

#include <sstream>

namespace obd {

PerformanceCounterDataModel::PerformanceCounterDataModel(const std::string& name, unsigned value)
    : name(name)
    , value(buildValue(value))
{
}

PerformanceCounterDataModel::PerformanceCounterDataModel(const PerformanceCounterDataModel& other) = default;
PerformanceCounterDataModel::~PerformanceCounterDataModel() = default;

std::string PerformanceCounterDataModel::buildValue(unsigned value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace obd
