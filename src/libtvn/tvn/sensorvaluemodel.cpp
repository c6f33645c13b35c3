/*
 * Holds the five texts of a reading, fixed at construction, so a new reading needs a new object.
 */
#include "tvn/sensorvaluemodel.h"

namespace tvn {

SensorValueModel::SensorValueModel() = default;

SensorValueModel::SensorValueModel(std::string raw_, std::string current_, std::string minimum_, std::string maximum_,
                                   std::string average_)
    : raw(std::move(raw_))
    , current(std::move(current_))
    , minimum(std::move(minimum_))
    , maximum(std::move(maximum_))
    , average(std::move(average_))
{
}

SensorValueModel::SensorValueModel(const SensorValueModel& other) = default;

// The const strings cannot give up their contents, so a move costs five string copies and leaves
// the source readable.
SensorValueModel::SensorValueModel(SensorValueModel&& other)
    : raw(other.raw)
    , current(other.current)
    , minimum(other.minimum)
    , maximum(other.maximum)
    , average(other.average)
{
}

SensorValueModel::~SensorValueModel() = default;

} // namespace tvn
