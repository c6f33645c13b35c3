/*
 * Treats the presence of limits as the one test, which the parameter overload applies sensor by
 * sensor.
 */
#include "tvn/isnumeric.h"

#include <algorithm>

namespace tvn {

bool IsNumeric(const std::shared_ptr<SensorModel>& sensor)
{
    return sensor->limits != nullptr;
}

bool IsNumeric(const std::shared_ptr<ParameterModel>& parameter)
{
    // Stops at the first numeric sensor; each one reached is dereferenced.
    return std::any_of(parameter->sensors.begin(), parameter->sensors.end(),
                       [](const std::shared_ptr<SensorModel>& sensor) { return IsNumeric(sensor); });
}

} // namespace tvn
