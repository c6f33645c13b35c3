/*
 * Fills a record that cannot change afterwards; its copies share the same limits and value
 * objects.
 */
#include "tvn/sensormodel.h"

namespace tvn {

SensorModel::SensorModel(int32_t uid_, std::string description_, MeasurementUnit unit_,
                         std::shared_ptr<SensorLimits> limits_, std::shared_ptr<SensorValueModel> value_)
    : uid(uid_)
    , description(std::move(description_))
    , unit(unit_)
    , limits(std::move(limits_))
    , value(std::move(value_))
{
}

SensorModel::SensorModel(const SensorModel& other) = default;

// Const members cannot be moved from, so this copies them and leaves the source whole.
SensorModel::SensorModel(SensorModel&& other)
    : uid(other.uid)
    , description(other.description)
    , unit(other.unit)
    , limits(other.limits)
    , value(other.value)
{
}

SensorModel::~SensorModel() = default;

} // namespace tvn
