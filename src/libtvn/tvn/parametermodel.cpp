/*
 * Fills the constant fields of a parameter record, moving the by-value arguments in.
 */
#include "tvn/parametermodel.h"

namespace tvn {

ParameterModel::ParameterModel(obd::ParameterIdentifier::Id pid_, std::string name_,
                               std::vector<std::shared_ptr<SensorModel>> sensors_)
    : pid(pid_)
    , name(std::move(name_))
    , sensors(std::move(sensors_))
{
}

ParameterModel::ParameterModel(const ParameterModel& other) = default;

// Constant members cannot be moved from, so this copies them and the source stays whole.
ParameterModel::ParameterModel(ParameterModel&& other)
    : pid(other.pid)
    , name(other.name)
    , sensors(other.sensors)
{
}

ParameterModel::~ParameterModel() = default;

} // namespace tvn
