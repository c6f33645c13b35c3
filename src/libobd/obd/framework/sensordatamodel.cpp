/*
 * Builds the record of one sensor, with or without a reading. The members are const, so a record
 * can be copied but not assigned to.
 */
#include "obd/framework/sensordatamodel.h"

namespace obd {

SensorDataModel::Numeric::Numeric(int min, int max)
    : min(min)
    , max(max)
{
}

// Leaves value null, so readers must test it first.
SensorDataModel::SensorDataModel(int uid, const std::string& description, MeasurementUnit unit,
                                 const std::shared_ptr<Numeric>& numeric)
    : uid(uid)
    , description(description)
    , unit(unit)
    , numeric(numeric)
{
}

SensorDataModel::SensorDataModel(int uid, const std::string& description, MeasurementUnit unit,
                                 const std::shared_ptr<SensorValueDataModel>& value,
                                 const std::shared_ptr<Numeric>& numeric)
    : uid(uid)
    , description(description)
    , unit(unit)
    , numeric(numeric)
    , value(value)
{
}

// Copies the shared pointers: both records refer to the same limits and reading.
SensorDataModel::SensorDataModel(const SensorDataModel& other) = default;

SensorDataModel::~SensorDataModel() = default;

} // namespace obd
