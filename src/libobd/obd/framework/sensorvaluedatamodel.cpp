/*
 * Stores a reading as finished display texts in const members. The shorter constructor leaves
 * minimum, maximum and average empty, which is how a reading without statistics looks to its
 * users.
 */
#include "obd/framework/sensorvaluedatamodel.h"

namespace obd {

SensorValueDataModel::SensorValueDataModel(int uid, const std::string& value)
    : uid(uid)
    , value(value)
{
}

SensorValueDataModel::SensorValueDataModel(int uid, const std::string& value, const std::string& minimum,
                                           const std::string& maximum, const std::string& average)
    : uid(uid)
    , value(value)
    , minimum(minimum)
    , maximum(maximum)
    , average(average)
{
}

SensorValueDataModel::SensorValueDataModel(const SensorValueDataModel& other) = default;

SensorValueDataModel::~SensorValueDataModel() = default;

} // namespace obd
