/*
 * Stores the two bounds as given, without checking that min is not above max.
 */
#include "tvn/sensorlimits.h"

namespace tvn {

SensorLimits::SensorLimits(int32_t min_, int32_t max_)
    : min(min_)
    , max(max_)
{
}

SensorLimits::SensorLimits(const SensorLimits& other) = default;

SensorLimits::SensorLimits(SensorLimits&& other)
    : min(other.min)
    , max(other.max)
{
}

SensorLimits::~SensorLimits() = default;

} // namespace tvn
