/*
 * Copies the id, caption and sensor list into const fields. Copies of the model share the sensor
 * objects, and assignment is impossible.
 */
#include "obd/framework/parameterdatamodel.h"

namespace obd {

ParameterDataModel::ParameterDataModel(ParameterIdentifier::Id id, const std::string& description,
                                       const std::vector<std::shared_ptr<SensorDataModel>>& sensors)
    : id(id)
    , description(description)
    , sensors(sensors)
{
}

ParameterDataModel::ParameterDataModel(const ParameterDataModel& other) = default;

ParameterDataModel::~ParameterDataModel() = default;

} // namespace obd
